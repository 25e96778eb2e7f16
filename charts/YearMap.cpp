#include "YearMap.h"

#include "CycleStatistics.h"
#include "DayIntervals.h"
#include "TKorvelODBConnect.h"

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

std::uint8_t bandOf(const QString& text) {
    if (text == QLatin1String("PEAK"))
        return TYearMap::peak;
    if (text == QLatin1String("SHOULDER"))
        return TYearMap::shoulder;
    if (text == QLatin1String("OFFPEAK"))
        return TYearMap::offPeak;
    return TYearMap::other;
}
}  // namespace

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
        return IntervalTimeLabel(QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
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
        return TResult::Error(QStringLiteral("The readings of the meter could not be read: %1").arg(session.lastError()),
                              QStringLiteral("Year"));
    };
    TYearMap m;
    const std::vector<QVariantList> range =
        session.rows(QStringLiteral("SELECT MIN(pollDate), MAX(pollDate) FROM readings WHERE meterId = ?"), {meterId});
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

    QString lastDayText;
    int row = -1;
    const bool ok = session.query(
        QStringLiteral("SELECT pollDate, pollTime, kwh, controlledLoad, solarPart, periodType FROM readings "
                       "WHERE meterId = ?"),
        {meterId}, [&](const QVariantList& r) {
            const QString dayText = r.value(0).toString();
            if (dayText != lastDayText) {
                lastDayText = dayText;
                const QDate day = DateOfSqlText(dayText);
                row = day.isValid() ? int(first.daysTo(day)) : -1;
            }
            const int column = HalfHourColumn(r.value(1).toString());
            if (row < 0 || row >= m.dayCount || column < 0)
                return true;
            const size_t at = m.index(row, column);
            m.used[at] = float(r.value(2).toDouble() + r.value(3).toDouble());
            m.exported[at] = float(r.value(4).toDouble());
            m.bands[at] = bandOf(r.value(5).toString());
            if (m.exported[at] > 0)
                m.hasExport = true;
            ++m.readings;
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
