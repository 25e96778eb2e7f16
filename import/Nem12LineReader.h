#pragma once

#include <QFile>
#include <QString>

#include <string_view>
#include <vector>

// Reads a text file line by line through a buffer of its own and can jump to the byte offset of
// an earlier line. The conversion keeps one reader per register and reads each register's
// records where the pre-scan found them, so it never holds more than a buffer of the file.
class Nem12LineReader {
public:
    explicit Nem12LineReader(size_t bufferSize = 256 * 1024);

    // Limits, set before open(): a line longer than maxLength bytes ends the reading (readLine
    // gives false and lineTooLong() true) instead of growing the buffer without end; with
    // acceptCrLineEnds a file whose first line ends in a lone CR is read as a file of CR line ends.
    void setMaxLineLength(size_t maxLength) { m_maxLine = maxLength; }
    void setAcceptCrLineEnds(bool accept) { m_acceptCr = accept; }

    bool open(const QString& path);
    QString errorString() const { return m_file.errorString(); }
    qint64 size() const { return m_file.size(); }

    // The next line without its "\n" or "\r\n"; false at the end of the file or on a read error.
    // The view stays valid until the next call.
    bool readLine(std::string_view& line);
    // Byte offset of the line last read.
    qint64 lineOffset() const { return m_lineOffset; }
    // The next readLine starts at this byte offset.
    void seek(qint64 offset);
    bool failed() const { return m_failed; }
    bool lineTooLong() const { return m_tooLong; }
    bool crLineEnds() const { return m_separator == '\r'; }

private:
    bool fill();
    void detectLineEnds();
    bool tooLong(size_t length);

    QFile m_file;
    std::vector<char> m_buffer;
    qint64 m_bufferOffset = 0; // file offset of m_buffer[0]
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
    qint64 m_lineOffset = 0;
    size_t m_maxLine = size_t(-1);
    bool m_acceptCr = false;
    bool m_tooLong = false;
    char m_separator = '\n';
};
