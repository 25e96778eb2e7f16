#include "ImportFileReader.h"

#include "ImportFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kBadFormat = QStringLiteral("Bad Format.");
}

bool ImportFileReader::open(const QString& path) {
    m_fileName = QFileInfo(path).fileName();
    m_lineNo = 0;
    m_ended = false;
    m_daysDecided = false;
    m_lastDayText.clear();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = ImportFileError{QStringLiteral("The file \"%1\" could not be opened: %2.")
                                      .arg(QDir::toNativeSeparators(path), m_file.errorString()),
                                  QStringLiteral("File Error."), 0, MessageIcon::Error};
        return false;
    }
    m_stream = std::make_unique<QTextStream>(&m_file);
    m_stream->setEncoding(QStringConverter::Utf8);
    return true;
}

bool ImportFileReader::readLine(QString& line) {
    if (!m_stream || m_stream->atEnd())
        return false;
    line = m_stream->readLine();  // drops "\n" and "\r\n"
    ++m_lineNo;
    return true;
}

bool ImportFileReader::refuse(int line, const QString& what) {
    m_error = ImportFileError{QStringLiteral("Line %1 of \"%2\": %3").arg(line).arg(m_fileName, what), kBadFormat,
                              line};
    return false;
}

bool ImportFileReader::readHeader(ImportFileHeader& header) {
    header = ImportFileHeader{};
    QString line;
    if (!readLine(line) || line.split(QLatin1Char(','), Qt::SkipEmptyParts).value(0) != QLatin1String("Ohmix")) {
        m_error = ImportFileError{QStringLiteral("This does not appear to be a valid file format.\r\n") +
                                      QStringLiteral("Reason could be that it was created in an earlier version of "
                                                     "Ohmix,\r\n") +
                                      QStringLiteral("or it is not in the correct format required."),
                                  kBadFormat, 1};
        return false;
    }
    const QStringList id = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool ok = false;
    header.createdText = id.value(1).trimmed();
    header.recordCount = id.value(2).toInt(&ok);
    if (!ok || header.recordCount < 0)
        return refuse(1, QStringLiteral("the record count \"%1\" is not a whole number.").arg(id.value(2)));
    header.nmi = id.value(3);

    if (!readLine(line))
        return refuse(2, QStringLiteral("the file ends before its second header line."));
    const QStringList span = line.split(QLatin1Char(','));
    header.spanNmi = span.value(0);
    header.firstDay = QDate::fromString(span.value(1), QStringLiteral("yyyy/MM/dd"));
    header.lastDay = QDate::fromString(span.value(2), QStringLiteral("yyyy/MM/dd"));
    if (!header.firstDay.isValid() || !header.lastDay.isValid())
        return refuse(2, QStringLiteral("the first and last day \"%1\" and \"%2\" are not dates in the form "
                                        "YYYY/MM/DD.")
                             .arg(span.value(1), span.value(2)));

    if (!readLine(line) || !line.startsWith(QLatin1String("Status=")))
        return refuse(3, QStringLiteral("the third header line does not begin with \"Status=\"."));
    header.statusFields = line.split(QLatin1Char(','));

    if (!readLine(line) || !line.startsWith(QLatin1String("Single Rate=")))
        return refuse(4, QStringLiteral("the fourth header line does not begin with \"Single Rate=\"."));
    header.singleRate = line.mid(int(qstrlen("Single Rate=")));
    m_spanFirst = header.firstDay;
    m_spanLast = header.lastDay;
    return true;
}

// The day field of the data lines, once per change of day, read apart from the stream that hands
// out the rows. Ends where next() ends.
std::vector<ImportFile::DayLine> ImportFileReader::dayLines() const {
    std::vector<ImportFile::DayLine> days;
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return days;
    QByteArray previous;
    for (int lineNo = 1; !file.atEnd(); ++lineNo) {
        QByteArray line = file.readLine();
        if (lineNo <= 4)
            continue;
        if (line.endsWith('\n'))
            line.chop(line.endsWith("\r\n") ? 2 : 1);
        const qsizetype nmiEnd = line.indexOf(',');
        if (line.isEmpty() || nmiEnd == 0)
            break;
        if (nmiEnd < 0)
            continue;
        const qsizetype dayEnd = line.indexOf(',', nmiEnd + 1);
        const QByteArray day = line.mid(nmiEnd + 1, dayEnd < 0 ? -1 : dayEnd - nmiEnd - 1);
        if (day != previous || days.empty()) {
            previous = day;
            days.push_back(ImportFile::DayLine{lineNo, QString::fromUtf8(day)});
        }
    }
    return days;
}

ImportFileReader::Next ImportFileReader::next(ImportFileRow& row) {
    QString line;
    if (m_ended || !readLine(line) || line.isEmpty()) {
        m_ended = true;
        return Next::End;
    }
    if (!m_daysDecided) {
        m_daysDecided = true;
        m_days.decide(dayLines(), m_spanFirst, m_spanLast);
        if (m_days.refusedLine() > 0) {
            m_ended = true;
            refuse(m_days.refusedLine(), m_days.refusal());
            return Next::Error;
        }
    }
    const QStringList f = line.split(QLatin1Char(','));
    if (f.value(0).isEmpty()) {
        m_ended = true;
        return Next::End;
    }
    if (f.size() != 8) {
        refuse(m_lineNo, QStringLiteral("a data line has 8 fields, this one has %1.").arg(f.size()));
        return Next::Error;
    }
    row = ImportFileRow{};
    row.line = m_lineNo;
    row.nmi = f[0];
    row.dayText = f[1];
    // 48 lines share a day: read each day text once (reading a locale date form is slow).
    if (f[1] != m_lastDayText || m_lastDayText.isNull()) {
        m_lastDayText = f[1];
        m_lastDayWhy.clear();
        m_lastDay = m_days.read(f[1], &m_lastDayWhy);
    }
    row.day = m_lastDay;
    if (!row.day.isValid()) {
        refuse(m_lineNo, m_lastDayWhy);
        return Next::Error;
    }
    row.time = f[2];
    row.kwh = f[3];
    row.band = f[4];
    row.peakPart = f[5];
    row.controlledLoad = f[6];
    row.solar = f[7];
    return Next::Row;
}
