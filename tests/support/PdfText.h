#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The text of a PDF as poppler's pdftotext reads it (layout kept); empty with ok false when the
// tool is missing or fails.
inline QString PdfText(const QString& pdfPath, bool* ok = nullptr,
                       const QString& tool = QStringLiteral("pdftotext")) {
    QProcess p;
    p.start(tool, tool == QLatin1String("pdftotext")
                      ? QStringList{QStringLiteral("-layout"), pdfPath, QStringLiteral("-")}
                      : QStringList{pdfPath});
    const bool done = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return done ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}
