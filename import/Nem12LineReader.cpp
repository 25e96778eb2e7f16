#include "import/Nem12LineReader.h"

#include <cstring>

Nem12LineReader::Nem12LineReader(size_t bufferSize) : m_buffer(bufferSize) {}

bool Nem12LineReader::open(const QString& path) {
    m_file.setFileName(path);
    m_bufferOffset = 0;
    m_pos = m_end = 0;
    m_eof = m_failed = m_tooLong = false;
    m_separator = '\n';
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    if (m_acceptCr)
        detectLineEnds();
    return true;
}

// A file whose first line end is a CR not followed by LF is taken as a file of CR line ends.
void Nem12LineReader::detectLineEnds() {
    fill();
    const char* start = m_buffer.data();
    const void* cr = std::memchr(start, '\r', m_end);
    if (!cr)
        return;
    const size_t at = size_t(static_cast<const char*>(cr) - start);
    const void* lf = std::memchr(start, '\n', at);
    if (!lf && at + 1 < m_end && start[at + 1] != '\n')
        m_separator = '\r';
}

void Nem12LineReader::seek(qint64 offset) {
    if (offset >= m_bufferOffset && offset <= m_bufferOffset + qint64(m_end)) {
        m_pos = size_t(offset - m_bufferOffset);
        return;
    }
    m_bufferOffset = offset;
    m_pos = m_end = 0;
    m_eof = false;
    if (!m_file.seek(offset))
        m_failed = true;
}

// Moves the unread rest to the front (growing the buffer when a line fills it) and reads more.
bool Nem12LineReader::fill() {
    if (m_eof || m_failed)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_bufferOffset += qint64(m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2);
    const qint64 got = m_file.read(m_buffer.data() + m_end, qint64(m_buffer.size() - m_end));
    if (got < 0) {
        m_failed = true;
        return false;
    }
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += size_t(got);
    return true;
}

bool Nem12LineReader::tooLong(size_t length) {
    if (length <= m_maxLine)
        return false;
    m_tooLong = true;
    m_lineOffset = m_bufferOffset + qint64(m_pos);
    return true;
}

bool Nem12LineReader::readLine(std::string_view& line) {
    if (m_tooLong)
        return false;
    size_t scanFrom = m_pos;
    for (;;) {
        const char* start = m_buffer.data() + m_pos;
        const void* nl = std::memchr(m_buffer.data() + scanFrom, m_separator, m_end - scanFrom);
        if (nl) {
            const char* stop = static_cast<const char*>(nl);
            size_t length = size_t(stop - start);
            if (tooLong(length))
                return false;
            m_lineOffset = m_bufferOffset + qint64(m_pos);
            m_pos += length + 1;
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line = std::string_view(start, length);
            return true;
        }
        const size_t scanned = m_end - m_pos;
        if (tooLong(scanned))
            return false;
        if (!fill()) {
            if (m_failed || m_pos == m_end)
                return false;
            // The last line has no line end.
            const char* rest = m_buffer.data() + m_pos;
            size_t length = m_end - m_pos;
            m_lineOffset = m_bufferOffset + qint64(m_pos);
            m_pos = m_end;
            if (length > 0 && rest[length - 1] == '\r')
                --length;
            line = std::string_view(rest, length);
            return true;
        }
        scanFrom = m_pos + scanned;
    }
}
