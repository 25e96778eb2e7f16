#pragma once

#include "import/ImportFile.h"
#include "import/TImport.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QStringList>

#include <functional>

// Writes an import file the way the conversion does: days from `first`, 48 half-hours each.
// kwh of day d, interval n is (d + 1) * 0.001 * n; controlled load 0.5, solar 0.25 on each line.
inline QString writeImportFile(const QString& name, const QString& nmi, const QDate& first, int days,
                               const TImport& import = {},
                               const std::function<QString(int line, QString text)>& edit = {}) {
    const QString path = TestHome::root() + QStringLiteral("/") + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QStringList lines;
    const QDate last = first.addDays(days - 1);
    lines << ImportFile::IdentificationLine(QDateTime(QDate(2024, 1, 1), QTime(9, 0)), days * 48, nmi)
          << ImportFile::SpanLine(nmi, first.toString(QStringLiteral("yyyyMMdd")),
                                  last.toString(QStringLiteral("yyyyMMdd")), ImportFile::DayFormat())
          << ImportFile::StatusLine(import) << ImportFile::RateLine(true);
    for (int d = 0; d < days; ++d) {
        for (int n = 1; n <= 48; ++n) {
            const QString time = n == 48 ? QStringLiteral("00:00")
                                         : QStringLiteral("%1:%2").arg(n / 2).arg(
                                               n % 2 ? QStringLiteral("30") : QStringLiteral("00"));
            lines << QStringLiteral("%1,%2,%3,%4,%5,0,0.5,0.25")
                         .arg(nmi, ImportFile::DayText(first.addDays(d)), time,
                              QString::number((d + 1) * 0.001 * n, 'f', 3),
                              n > 14 && n <= 40 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK"));
        }
    }
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = edit ? edit(i + 1, lines[i]) : lines[i];
        f.write((text + QStringLiteral("\r\n")).toUtf8());
    }
    return path;
}
