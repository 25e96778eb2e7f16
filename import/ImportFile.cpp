#include "ImportFile.h"

#include "LocaleFormats.h"
#include "TariffBand.h"

#include <QDir>
#include <QFileInfo>

namespace ImportFile {

QString OutputName(const QString& nemFilePath) {
    QString name = QFileInfo(nemFilePath).fileName();
    name.remove(QStringLiteral(".csv"), Qt::CaseSensitive);
    return name + QStringLiteral(".nem.csv");
}

QString IdentificationLine(const QDateTime& created, int recordCount, const QString& nmi) {
    QString when = LocaleFormats::FormatDateTime(created);
    when.remove(QLatin1Char(','));
    return QStringLiteral("Ohmix, ") + when + QLatin1Char(',') + QString::number(recordCount) + QLatin1Char(',') +
           nmi;
}

QString SpanLine(const QString& nmi, const QString& firstYyyymmdd, const QString& lastYyyymmdd) {
    return nmi + QLatin1Char(',') + FormatNemDate(firstYyyymmdd) + QLatin1Char(',') +
           FormatNemDate(lastYyyymmdd) + QStringLiteral(",,,,,,");
}

QString StatusLine(const TImport& import) {
    const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    QString line = QStringLiteral("Status=0,");
    for (const QString& f : {flag(import.rateChange1), flag(import.rateChange2), import.cycleDateFrom,
                             import.cycleDateTo, import.rateChange1From, import.rateChange1To, import.rateChange2From,
                             import.rateChange2To})
        line += f + QLatin1Char(',');
    return line;
}

QString RateLine(bool dualRate) { return dualRate ? QStringLiteral("Single Rate=1") : QStringLiteral("Single Rate=0"); }

}  // namespace ImportFile

namespace {
constexpr size_t kFlushSize = 1 << 20;
}

ImportFileWriter::ImportFileWriter() = default;

ImportFileWriter::~ImportFileWriter() {
    if (m_file)
        m_file->cancelWriting();
}

bool ImportFileWriter::open(const QString& folder, const QString& fileName) {
    m_path = QDir(folder).filePath(fileName);
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("the folder \"%1\" could not be created").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = m_file->errorString();
        return false;
    }
    m_buffer.reserve(kFlushSize + 64 * 1024);
    return true;
}

void ImportFileWriter::writeLine(const QString& line) {
    m_buffer += line.toStdString();
    m_buffer += "\r\n";
    flushIfFull();
}

void ImportFileWriter::append(std::string_view text) {
    m_buffer.append(text);
    flushIfFull();
}

void ImportFileWriter::flushIfFull() {
    if (m_buffer.size() >= kFlushSize)
        flush();
}

bool ImportFileWriter::flush() {
    if (m_failed || !m_file)
        return false;
    if (!m_buffer.empty() && m_file->write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size())) {
        m_failed = true;
        m_error = m_file->errorString();
    }
    m_buffer.clear();
    return !m_failed;
}

bool ImportFileWriter::commit() {
    if (!m_file)
        return false;
    const bool written = flush();
    if (!written) {
        m_file->cancelWriting();
        m_file.reset();
        return false;
    }
    const bool ok = m_file->commit();
    if (!ok)
        m_error = m_file->errorString();
    m_file.reset();
    return ok;
}

void ImportFileWriter::cancel() {
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
    m_buffer.clear();
}
