#include "framework/TKorvelSaveToFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

TKorvelSaveToFile::TKorvelSaveToFile(QObject* owner) : QObject(owner) {}

bool TKorvelSaveToFile::Write() {
    m_error.clear();
    if (m_ext.isEmpty())
        m_ext = QStringLiteral(".txt");
    if (!m_ext.contains(QLatin1Char('.')))
        m_ext = QStringLiteral(".") + m_ext;

    QString path = m_filePath + m_fileName + m_ext;
    if (m_wantUnique) {
        for (int n = 0;; ++n) {
            path = m_filePath + m_fileName + QStringLiteral("_") + QString::number(n) + m_ext;
            if (!QFileInfo::exists(path))
                break;
        }
    }

    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    m_written = path;
    return true;
}

void TKorvelSaveToFile::getFile(const QString& folder, const QString& name, const QString& extension) {
    QFile file(folder + name + extension);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    m_lines = lines;
}

QString TKorvelSaveToFile::thePath() {
    QString folder = qEnvironmentVariable("OHMIX_HOME");
    if (folder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath();
        if (!QFileInfo(folder).isWritable())
            folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     QStringLiteral("/Kilowise");
    }
    folder = QDir::cleanPath(folder);
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
