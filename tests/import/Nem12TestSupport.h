#pragma once

// Helpers of the NEM12 conversion tests: a message recorder, fresh output folders, and an
// independent reading of a NEM12 file's own values to compare the import file with.

#include "framework/KorvelMessages.h"
#include "tests/support/TestHome.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace Nem12Test {

// Records every message shown through the handlers while it lives.
class MessageRecorder {
public:
    MessageRecorder() {
        m_previous = SetMessageHandler([this](const KorvelMessage& m) { messages.push_back(m); });
    }
    ~MessageRecorder() { SetMessageHandler(m_previous); }
    std::vector<KorvelMessage> messages;

private:
    MessageHandler m_previous;
};

inline QString newOutputFolder() {
    static int counter = 0;
    const QString folder = TestHome::root() + QStringLiteral("/out%1").arg(++counter);
    QDir().mkpath(folder);
    return folder;
}

inline QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files);
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of an import file (which must end every line with CR LF).
inline QStringList crlfLines(const QString& path) {
    QString text = QString::fromUtf8(readAll(path));
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

enum Group { General = 0, ControlledLoad = 1, Solar = 2 };

// kWh per half-hour per register group per day, read straight from a NEM12 file: every 200
// record of the NMI whose suffix is in a register group, its unit and interval length, and the
// values of its 300 records, added into half-hours. Lines may end in CR LF, LF or CR; blank lines
// are passed over; reading stops at the 900 record.
struct FileValues {
    QMap<QDate, std::array<std::array<double, 48>, 3>> days;
    QMap<QDate, std::array<bool, 3>> present;
};

inline FileValues valuesOfNmi(const QString& path, const QString& nmi) {
    FileValues out;
    QString text = QString::fromUtf8(readAll(path));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    int group = -1;
    double factor = 1;
    int minutes = 30;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList f = line.split(QLatin1Char(','));
        if (f[0] == QLatin1String("900"))
            break;
        if (f[0] == QLatin1String("200")) {
            const QString suffix = f.value(4);
            group = -1;
            if (f.value(1) != nmi)
                continue;
            if (QStringList{"E1", "E3", "N1", "N31"}.contains(suffix))
                group = General;
            else if (QStringList{"E2", "N2"}.contains(suffix))
                group = ControlledLoad;
            else if (QStringList{"B1", "B3", "N3"}.contains(suffix))
                group = Solar;
            const QString unit = f.value(7).toLower();
            factor = unit == QLatin1String("wh") ? 0.001 : unit == QLatin1String("mwh") ? 1000.0 : 1.0;
            minutes = f.value(8).toInt();
        } else if (f[0] == QLatin1String("300") && group >= 0) {
            const QDate day = QDate::fromString(f[1], QStringLiteral("yyyyMMdd"));
            if (!out.days.contains(day)) {
                out.days[day] = {};
                out.present[day] = {false, false, false};
            }
            for (int i = 0; i < 1440 / minutes; ++i)
                out.days[day][size_t(group)][size_t(i * minutes / 30)] += f[2 + i].toDouble() * factor;
            out.present[day][size_t(group)] = true;
        }
    }
    return out;
}

// Interval number of an end time text: "0:30" -> 1, "23:30" -> 47, "00:00" -> 48.
inline int intervalOfTime(const QString& time) {
    if (time == QLatin1String("00:00"))
        return 48;
    const QStringList hm = time.split(QLatin1Char(':'));
    return hm.value(0).toInt() * 2 + (hm.value(1) == QLatin1String("30") ? 1 : 0);
}

} // namespace Nem12Test
