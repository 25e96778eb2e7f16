#include "import/ImportFileReader.h"

#include "core/Texts.h"
#include "framework/TKorvelStatement.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace {

const QString kBadFormat = QStringLiteral("Bad Format.");

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Where a line stops being text: the offset of its first NUL character (*nul set) or of its first
// byte that does not belong to UTF-8 text; npos when the whole line is text.
size_t firstNonText(std::string_view s, bool* nul) {
    *nul = false;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == 0) {
                *nul = true;
                return i;
            }
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t code = 0, least = 0;
        if ((c & 0xE0) == 0xC0)
            length = 2, code = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0)
            length = 3, code = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0)
            length = 4, code = c & 0x07, least = 0x10000;
        else
            return i;
        if (i + length > s.size())
            return i;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return i;
        i += length;
    }
    return std::string_view::npos;
}

// Nothing but blanks and commas: an empty line, or an empty row as a spreadsheet saves it.
bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r,") == std::string_view::npos;
}

} // namespace

bool ImportFileReader::open(const QString& path) {
    m_path = path;
    m_fileName = QFileInfo(path).fileName();
    m_lineNo = 0;
    m_ended = false;
    m_daysDecided = false;
    m_lastDayText.clear();
    m_lineOfInterval.clear();
    m_error = TResult();
    m_errorLine = 0;
    if (!m_lines.open(path)) {
        m_error = TResult::Error(QStringLiteral("The file \"%1\" could not be opened: %2.")
                                     .arg(QDir::toNativeSeparators(path), m_lines.errorString()),
                                 QStringLiteral("File Error."));
        return false;
    }
    return true;
}

ImportFileReader::Read ImportFileReader::readLine(std::string_view& line, Part part) {
    if (!m_lines.readLine(line))
        return Read::End;
    ++m_lineNo;
    if (m_lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") // a byte order mark left by a spreadsheet
        line.remove_prefix(3);
    bool nul = false;
    const size_t bad = firstNonText(line, &nul);
    if (bad == std::string_view::npos)
        return Read::Line;
    // Name the field: the text would otherwise be stored cut short at the NUL, or changed.
    const size_t fieldStart = bad == 0 ? 0 : line.rfind(',', bad - 1) + 1; // npos + 1 is 0
    const size_t fieldEnd = line.find(',', bad);
    const std::string_view field =
        line.substr(fieldStart, fieldEnd == std::string_view::npos ? fieldEnd : fieldEnd - fieldStart);
    const int fieldNumber = int(std::count(line.begin(), line.begin() + qsizetype(fieldStart), ',')) + 1;
    refuse(m_lineNo,
           QStringLiteral("field %1 (\"%2\") %3")
               .arg(fieldNumber)
               .arg(Texts::ShownField(field),
                    nul ? QStringLiteral("holds a NUL character.") : QStringLiteral("is not UTF-8 text.")),
           part);
    return Read::Refused;
}

bool ImportFileReader::refuse(int line, const QString& what, Part part) {
    const QString text = QStringLiteral("Line %1 of \"%2\": %3").arg(line).arg(m_fileName, what);
    m_error = part == Part::Header ? TResult::Refused(text, kBadFormat) : TResult::Error(text, kBadFormat);
    m_errorLine = line;
    return false;
}

bool ImportFileReader::readHeader(ImportFileHeader& header) {
    header = ImportFileHeader{};
    m_lineOfInterval.clear();
    std::string_view raw;
    const Read first = readLine(raw, Part::Header);
    if (first == Read::Refused && raw.starts_with("Ohmix,"))
        return false; // an import file with a field that is not text
    const QStringList id =
        first == Read::Line ? text(raw).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    if (id.value(0) != QLatin1String("Ohmix")) {
        m_error = TResult::Refused(
            QStringLiteral("This does not appear to be a valid file format.\r\n") +
                QStringLiteral("Reason could be that it was created in an earlier version of "
                               "Ohmix,\r\n") +
                QStringLiteral("or it is not in the correct format required."),
            kBadFormat);
        m_errorLine = 1;
        return false;
    }
    const auto refuseHeader = [this](int line, const QString& what) {
        return refuse(line, what, Part::Header);
    };
    bool ok = false;
    header.createdText = id.value(1).trimmed();
    header.recordCount = id.value(2).toInt(&ok);
    if (!ok || header.recordCount < 0)
        return refuseHeader(1, QStringLiteral("the record count \"%1\" is not a whole number.")
                                   .arg(Texts::ShownField(id.value(2))));
    header.nmi = id.value(3);

    Read read = readLine(raw, Part::Header);
    if (read == Read::Refused)
        return false;
    if (read == Read::End)
        return refuseHeader(2, QStringLiteral("the file ends before its second header line."));
    const QStringList span = text(raw).split(QLatin1Char(','));
    header.spanNmi = span.value(0);
    header.firstDay = KorvelSql::DateFromSqlString(span.value(1));
    header.lastDay = KorvelSql::DateFromSqlString(span.value(2));
    if (!header.firstDay.isValid() || !header.lastDay.isValid())
        return refuseHeader(
            2, QStringLiteral("the first and last day \"%1\" and \"%2\" are not dates in the form "
                              "YYYY/MM/DD.")
                   .arg(Texts::ShownField(span.value(1)), Texts::ShownField(span.value(2))));
    if (header.firstDay > header.lastDay)
        return refuseHeader(2, QStringLiteral("the first day %1 is after the last day %2.")
                                   .arg(KorvelSql::DateToSqlString(header.firstDay),
                                        KorvelSql::DateToSqlString(header.lastDay)));
    const QString formField = span.value(3);
    if (formField.startsWith(QLatin1String(ImportFile::kDayFormField))) {
        header.dayForm = formField.mid(int(qstrlen(ImportFile::kDayFormField)));
        QString why;
        if (!m_days.useNamedForm(header.dayForm, &why))
            return refuseHeader(2, why);
    }

    read = readLine(raw, Part::Header);
    if (read == Read::Refused)
        return false;
    if (read == Read::End || !raw.starts_with("Status="))
        return refuseHeader(3, QStringLiteral("the third header line does not begin with \"Status=\"."));
    header.statusFields = text(raw).split(QLatin1Char(','));

    read = readLine(raw, Part::Header);
    if (read == Read::Refused)
        return false;
    if (read == Read::End || !raw.starts_with("Single Rate="))
        return refuseHeader(4,
                            QStringLiteral("the fourth header line does not begin with \"Single Rate=\"."));
    header.singleRate = text(raw.substr(qstrlen("Single Rate="))).trimmed();
    if (header.singleRate != QLatin1String("0") && header.singleRate != QLatin1String("1"))
        return refuseHeader(4, QStringLiteral("the rate line \"%1\" is neither \"Single Rate=0\" nor "
                                              "\"Single Rate=1\".")
                                   .arg(Texts::ShownField(raw)));
    m_spanFirst = header.firstDay;
    m_spanLast = header.lastDay;
    return true;
}

// The day field of the data lines, once per change of day, read apart from the lines that next()
// hands out. Blank lines and lines without an NMI are passed over (next() refuses the latter).
std::vector<ImportFile::DayLine> ImportFileReader::dayLines() const {
    std::vector<ImportFile::DayLine> days;
    Nem12LineReader lines;
    if (!lines.open(m_path))
        return days;
    std::string_view line;
    std::string previousCopy;
    for (int lineNo = 1; lines.readLine(line); ++lineNo) {
        if (lineNo <= 4 || isBlank(line))
            continue;
        const size_t nmiEnd = line.find(',');
        if (nmiEnd == 0 || nmiEnd == std::string_view::npos)
            continue;
        const size_t dayEnd = line.find(',', nmiEnd + 1);
        const std::string_view day =
            line.substr(nmiEnd + 1, dayEnd == std::string_view::npos ? dayEnd : dayEnd - nmiEnd - 1);
        if (day != previousCopy || days.empty()) {
            previousCopy.assign(day);
            days.push_back(ImportFile::DayLine{lineNo, text(day)});
        }
    }
    return days;
}

ImportFileReader::Next ImportFileReader::next(ImportFileRow& row) {
    std::string_view line;
    for (;;) {
        if (m_ended)
            return Next::End;
        const Read read = readLine(line, Part::DataLine);
        if (read == Read::Refused) {
            m_ended = true;
            return Next::Error;
        }
        if (read == Read::End) {
            m_ended = true;
            return Next::End;
        }
        if (!isBlank(line))
            break;
    }
    if (!m_daysDecided) {
        m_daysDecided = true;
        if (!m_days.hasNamedForm()) {
            const int lineNo = m_lineNo;
            m_days.decide(dayLines(), m_spanFirst, m_spanLast);
            if (m_days.refusedLine() > 0) {
                m_ended = true;
                refuse(m_days.refusedLine(), m_days.refusal(), Part::DataLine);
                m_lineNo = lineNo;
                return Next::Error;
            }
        }
    }
    std::string_view dayText;
    QString why;
    if (!ImportFile::ReadDataLine(line, row, dayText, &why)) {
        refuse(m_lineNo, why, Part::DataLine);
        return Next::Error;
    }
    // 48 lines share a day: read each day text once (reading a day form is slow).
    if (dayText != m_lastDayText || m_lastDayText.empty()) {
        m_lastDayText.assign(dayText);
        m_lastDayWhy.clear();
        m_lastDay = m_days.read(text(dayText), &m_lastDayWhy);
    }
    row.day = m_lastDay;
    if (!row.day.isValid()) {
        refuse(m_lineNo, m_lastDayWhy, Part::DataLine);
        return Next::Error;
    }
    if (row.day < m_spanFirst || row.day > m_spanLast) {
        refuse(m_lineNo,
               QStringLiteral("the day \"%1\" (%2) is outside the file's span %3 to %4 (line 2).")
                   .arg(Texts::ShownField(dayText), KorvelSql::DateToSqlString(row.day),
                        KorvelSql::DateToSqlString(m_spanFirst), KorvelSql::DateToSqlString(m_spanLast)),
               Part::DataLine);
        return Next::Error;
    }
    const auto [earlier, first] =
        m_lineOfInterval.emplace(row.day.toJulianDay() * 64 + row.interval, m_lineNo);
    if (!first) {
        refuse(m_lineNo,
               QStringLiteral("the day \"%1\" and time %2 repeat line %3.")
                   .arg(Texts::ShownField(dayText), IntervalEndTime(row.interval))
                   .arg(earlier->second),
               Part::DataLine);
        return Next::Error;
    }
    return Next::Row;
}
