#pragma once

#include "framework/KorvelMessages.h"
#include "import/ImportFile.h"
#include "import/ImportFileDays.h"
#include "import/Nem12LineReader.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

// The header of a meter data import file.
struct ImportFileHeader {
    // Line 1: "Ohmix, <created>,<recordCount>,<nmi>".
    QString createdText;
    int recordCount = 0; // interval days x 48
    QString nmi;
    // Line 2: "<nmi>,<first day>,<last day>,DayForm=<day form>,,,,," (files of earlier versions:
    // no day form, "<nmi>,<first day>,<last day>,,,,,,").
    QString spanNmi;
    QDate firstDay;
    QDate lastDay;
    QString dayForm; // empty: the file does not name it
    // Line 3: "Status=0,..." split at "," with the empty fields kept (position 0 is "Status=0").
    QStringList statusFields;
    // Line 4: the text after "Single Rate=".
    QString singleRate;

    // The records the import stores: one day fewer than the file holds.
    int recordsToImport() const { return recordCount - 48; }
};

// Reads an import file: checks the four header lines, then hands out the data lines as typed
// rows (ImportFile::ReadDataLine) with the day read in the file's own day form. A file of an
// earlier version, which names no day form, has its day column read once before the first data
// line, to decide how days written with day and month as numbers are read (ImportDayColumn).
//
// The header is refused when its first day is after its last, and when its rate line is not
// "Single Rate=0" or "Single Rate=1".
//
// A refusal is a TResult with the caption "Bad Format." that names the file and the line (a file
// whose first line is not an import file's gets the fixed "Bad Format." text): a refusal of the
// header is told with the information icon (TResult::Refused), as the import has always shown it,
// one of a data line is an error. A file that cannot be opened is an error captioned "File Error.".
class ImportFileReader {
public:
    // reading: the locale whose own day form and month names the reader knows.
    explicit ImportFileReader(const QLocale& reading = QLocale::system()) : m_days(reading) {}

    bool open(const QString& path);
    bool readHeader(ImportFileHeader& header);

    enum class Next { Row, End, Error };
    // The next data line. End at the end of the file. Blank lines (nothing but blanks, or blanks
    // and commas, as a spreadsheet saves an empty row) are passed over wherever they stand. Error
    // for a line that is not a data line (an empty NMI among other fields, for one), for a day
    // that cannot be read for certain, for a day outside the span of line 2, for a day and time
    // that an earlier line has already given, and for a line with a NUL character or bytes that
    // are not UTF-8 text. The row's texts are valid until the next call.
    Next next(ImportFileRow& row);
    // The line number of the last line read (of the row handed out, or of the refusal).
    int line() const { return m_lineNo; }

    // Why the file was refused, and the line it concerns (0: the file as a whole).
    const TResult& error() const { return m_error; }
    int errorLine() const { return m_errorLine; }

private:
    enum class Part { Header, DataLine };
    // The next line; Refused, with the refusal set, when the line holds a NUL character or is not
    // UTF-8 text.
    enum class Read { Line, End, Refused };
    Read readLine(std::string_view& line, Part part);
    bool refuse(int line, const QString& what, Part part);
    std::vector<ImportFile::DayLine> dayLines() const;

    Nem12LineReader m_lines;
    QString m_path;
    QString m_fileName;
    int m_lineNo = 0;
    bool m_ended = false;
    TResult m_error;
    int m_errorLine = 0;
    QDate m_spanFirst;
    QDate m_spanLast;
    ImportFile::ImportDayColumn m_days;
    bool m_daysDecided = false;
    std::string m_lastDayText;
    QDate m_lastDay;
    QString m_lastDayWhy;
    std::unordered_map<qint64, int> m_lineOfInterval; // day and interval of each data line read so far
};
