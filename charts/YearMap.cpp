#include "charts/YearMap.h"

#include "analysis/CycleStatistics.h"
#include "analysis/DayIntervals.h"
#include "framework/TKorvelODBConnect.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The kWh below which almost all readings lie, so that a few large ones do not wash out the rest.
float topOf(const std::vector<float>& values) {
    std::vector<float> present;
    present.reserve(values.size());
    for (float v : values)
        if (!std::isnan(v) && v > 0)
            present.push_back(v);
    if (present.empty())
        return 0;
    const size_t at = std::min(present.size() - 1, size_t(double(present.size()) * 0.99));
    std::nth_element(present.begin(), present.begin() + qsizetype(at), present.end());
    return std::max(present[at], 0.01f);
}

// The band of a reading by the first letter of its periodType ("PEAK", "SHOULDER", "OFFPEAK").
std::uint8_t bandOfLetter(QStringView letter) {
    if (letter == u"P")
        return TYearMap::peak;
    if (letter == u"S")
        return TYearMap::shoulder;
    if (letter == u"O")
        return TYearMap::offPeak;
    return TYearMap::other;
}
} // namespace

int HalfHourColumn(const QString& pollTime) {
    const qsizetype colon = pollTime.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return -1;
    bool hourOk = false, minuteOk = false;
    const int hour = pollTime.left(colon).trimmed().toInt(&hourOk);
    const int minute = pollTime.mid(colon + 1, 2).toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 24 || (minute != 0 && minute != 30))
        return -1;
    const int minutes = hour * 60 + minute;
    if (minutes == 0 || minutes == 24 * 60)
        return TYearMap::columns - 1;
    if (minutes > 24 * 60)
        return -1;
    return minutes / 30 - 1;
}

QString HalfHourText(int column) {
    const auto label = [](int minutes) {
        return IntervalTimeLabel(
            QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
    };
    return label(column * 30) + QStringLiteral(" - ") + label((column + 1) * 30 % (24 * 60));
}

QString BandText(std::uint8_t band) {
    switch (band) {
    case TYearMap::peak:
        return QStringLiteral("PEAK");
    case TYearMap::shoulder:
        return QStringLiteral("SHOULDER");
    case TYearMap::offPeak:
        return QStringLiteral("OFFPEAK");
    default:
        return QString();
    }
}

TResult LoadYearMap(TOdbcSession& session, int meterId, TYearMap& map) {
    const auto failed = [&session]() {
        return TResult::Error(
            QStringLiteral("The readings of the meter could not be read: %1").arg(session.lastError()),
            QStringLiteral("Year"));
    };
    TYearMap m;
    const std::vector<QVariantList> range = session.rows(
        QStringLiteral("SELECT MIN(pollDate), MAX(pollDate) FROM readings WHERE meterId = ?"), {meterId});
    if (range.empty()) {
        if (!session.lastError().isEmpty())
            return failed();
        map = m;
        return TResult::Done();
    }
    const QDate first = DateOfSqlText(range.front().value(0).toString());
    const QDate last = DateOfSqlText(range.front().value(1).toString());
    if (!first.isValid() || !last.isValid()) {
        map = m;
        return TResult::Done();
    }
    m.firstDay = first;
    m.dayCount = int(first.daysTo(last)) + 1;
    const size_t cells = size_t(m.dayCount) * TYearMap::columns;
    m.used.assign(cells, std::numeric_limits<float>::quiet_NaN());
    m.exported.assign(cells, std::numeric_limits<float>::quiet_NaN());
    m.bands.assign(cells, TYearMap::noReading);

    // One row a day with the day's readings joined into one text ("time used export band,...",
    // kWh in thousandths, the band by its first letter): a few thousand rows through the driver
    // instead of one per half hour.
    const bool ok = session.query(
        QStringLiteral("SELECT pollDate, group_concat(pollTime || ' ' || CAST(round((ifnull(kwh, 0) + "
                       "ifnull(controlledLoad, 0)) * 1000) AS INTEGER) || ' ' || "
                       "CAST(round(ifnull(solarPart, 0) * 1000) "
                       "AS INTEGER) || ' ' || substr(ifnull(periodType, ''), 1, 1), ',') FROM readings "
                       "WHERE meterId = ? GROUP BY pollDate"),
        {meterId}, [&](const QVariantList& r) {
            const QDate day = DateOfSqlText(r.value(0).toString());
            const int row = day.isValid() ? int(first.daysTo(day)) : -1;
            if (row < 0 || row >= m.dayCount)
                return true;
            const QString joined = r.value(1).toString();
            for (const QStringView entry : QStringView(joined).split(QLatin1Char(','))) {
                const auto parts = entry.split(QLatin1Char(' '));
                if (parts.size() < 3)
                    continue;
                const int column = HalfHourColumn(parts[0].toString());
                if (column < 0)
                    continue;
                const size_t at = m.index(row, column);
                m.used[at] = float(parts[1].toLongLong()) / 1000.0f;
                m.exported[at] = float(parts[2].toLongLong()) / 1000.0f;
                m.bands[at] = bandOfLetter(parts.size() > 3 ? parts[3] : QStringView());
                if (m.exported[at] > 0)
                    m.hasExport = true;
                ++m.readings;
            }
            return true;
        });
    if (!ok)
        return failed();
    m.usedTop = topOf(m.used);
    m.exportedTop = topOf(m.exported);
    map = std::move(m);
    return TResult::Done();
}

QString YearMapCellText(const TYearMap& map, int row, int column, bool exported) {
    if (row < 0 || row >= map.dayCount || column < 0 || column >= TYearMap::columns)
        return QString();
    const size_t at = map.index(row, column);
    const QString when = QLocale::c().toString(map.dayOf(row), QStringLiteral("dddd d MMMM yyyy")) +
                         QStringLiteral(", ") + HalfHourText(column);
    const float value = exported ? map.exported[at] : map.used[at];
    if (std::isnan(value))
        return when + QStringLiteral(": no reading");
    QString text = when + QStringLiteral(": ") + QString::number(double(value), 'f', 3) +
                   (exported ? QStringLiteral(" kWh exported") : QStringLiteral(" kWh used"));
    const QString band = BandText(map.bands[at]);
    if (!band.isEmpty())
        text += QStringLiteral(", ") + band;
    return text;
}
