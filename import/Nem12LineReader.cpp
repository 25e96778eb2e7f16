#include "Nem12LineReader.h"

#include <cstring>

Nem12LineReader::Nem12LineReader(size_t bufferSize) : m_buffer(bufferSize) {}

bool Nem12LineReader::open(const QString& path) {
    m_file.setFileName(path);
    m_bufferOffset = 0;
    m_pos = m_end = 0;
    m_eof = m_failed = false;
    return m_file.open(QIODevice::ReadOnly);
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

bool Nem12LineReader::readLine(std::string_view& line) {
    size_t scanFrom = m_pos;
    for (;;) {
        const char* start = m_buffer.data() + m_pos;
        const void* nl = std::memchr(m_buffer.data() + scanFrom, '\n', m_end - scanFrom);
        if (nl) {
            const char* stop = static_cast<const char*>(nl);
            size_t length = size_t(stop - start);
            m_lineOffset = m_bufferOffset + qint64(m_pos);
            m_pos += length + 1;
            if (length > 0 && start[length - 1] == '\r')
                --length;
            line = std::string_view(start, length);
            return true;
        }
        const size_t scanned = m_end - m_pos;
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
