#include "ImportFileReader.h"

#include "TKorvelStatement.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kBadFormat = QStringLiteral("Bad Format.");

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

bool ImportFileReader::open(const QString& path) {
    m_path = path;
    m_fileName = QFileInfo(path).fileName();
    m_lineNo = 0;
    m_ended = false;
    m_daysDecided = false;
    m_lastDayText.clear();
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

bool ImportFileReader::readLine(std::string_view& line) {
    if (!m_lines.readLine(line))
        return false;
    ++m_lineNo;
    if (m_lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") // a byte order mark left by a spreadsheet
        line.remove_prefix(3);
    return true;
}

bool ImportFileReader::refuse(int line, const QString& what, Part part) {
    const QString text = QStringLiteral("Line %1 of \"%2\": %3").arg(line).arg(m_fileName, what);
    m_error = part == Part::Header ? TResult::Refused(text, kBadFormat) : TResult::Error(text, kBadFormat);
    m_errorLine = line;
    return false;
}

bool ImportFileReader::readHeader(ImportFileHeader& header) {
    header = ImportFileHeader{};
    std::string_view raw;
    const QStringList id =
        readLine(raw) ? text(raw).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
    if (id.value(0) != QLatin1String("Ohmix")) {
        m_error = TResult::Refused(QStringLiteral("This does not appear to be a valid file format.\r\n") +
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
        return refuseHeader(
            1, QStringLiteral("the record count \"%1\" is not a whole number.").arg(id.value(2)));
    header.nmi = id.value(3);

    if (!readLine(raw))
        return refuseHeader(2, QStringLiteral("the file ends before its second header line."));
    const QStringList span = text(raw).split(QLatin1Char(','));
    header.spanNmi = span.value(0);
    header.firstDay = KorvelSql::DateFromSqlString(span.value(1));
    header.lastDay = KorvelSql::DateFromSqlString(span.value(2));
    if (!header.firstDay.isValid() || !header.lastDay.isValid())
        return refuseHeader(
            2, QStringLiteral("the first and last day \"%1\" and \"%2\" are not dates in the form "
                              "YYYY/MM/DD.")
                   .arg(span.value(1), span.value(2)));
    const QString formField = span.value(3);
    if (formField.startsWith(QLatin1String(ImportFile::kDayFormField))) {
        header.dayForm = formField.mid(int(qstrlen(ImportFile::kDayFormField)));
        QString why;
        if (!m_days.useNamedForm(header.dayForm, &why))
            return refuseHeader(2, why);
    }

    if (!readLine(raw) || !raw.starts_with("Status="))
        return refuseHeader(3, QStringLiteral("the third header line does not begin with \"Status=\"."));
    header.statusFields = text(raw).split(QLatin1Char(','));

    if (!readLine(raw) || !raw.starts_with("Single Rate="))
        return refuseHeader(4,
                            QStringLiteral("the fourth header line does not begin with \"Single Rate=\"."));
    header.singleRate = text(raw.substr(qstrlen("Single Rate=")));
    m_spanFirst = header.firstDay;
    m_spanLast = header.lastDay;
    return true;
}

// The day field of the data lines, once per change of day, read apart from the lines that next()
// hands out. Ends where next() ends.
std::vector<ImportFile::DayLine> ImportFileReader::dayLines() const {
    std::vector<ImportFile::DayLine> days;
    Nem12LineReader lines;
    if (!lines.open(m_path))
        return days;
    std::string_view line;
    std::string previousCopy;
    for (int lineNo = 1; lines.readLine(line); ++lineNo) {
        if (lineNo <= 4)
            continue;
        const size_t nmiEnd = line.find(',');
        if (line.empty() || nmiEnd == 0)
            break;
        if (nmiEnd == std::string_view::npos)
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
    if (m_ended || !readLine(line) || line.empty()) {
        m_ended = true;
        return Next::End;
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
    if (line.front() == ',') { // an empty NMI ends the data
        m_ended = true;
        return Next::End;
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
    return Next::Row;
}
