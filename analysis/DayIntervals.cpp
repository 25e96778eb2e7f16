#include "analysis/DayIntervals.h"

#include "analysis/CycleAverages.h"
#include "analysis/CycleStatistics.h"
#include "framework/TKorvelODBConnect.h"

#include <QHash>

namespace {
TResult unreadable(int cycleId, const QString& why) {
    return TResult::Error(
        QStringLiteral("The readings of read cycle %1 could not be read: %2").arg(cycleId).arg(why),
        QStringLiteral("Data Analysis"));
}

// kWh and rates are held to two decimals ("###0.00"), solar to three ("###0.000").
constexpr int kwhDecimals = 2;
constexpr int solarDecimals = 3;

double rounded(double value, int decimals) {
    return RoundedAsShown(value, decimals);
}

TReadingRow readingRow(const QVariantList& row, int offset) {
    TReadingRow r;
    r.periodType = row.value(offset + 0).toString();
    r.pollTime = row.value(offset + 1).toString();
    r.kwh = row.value(offset + 2).toDouble();
    r.peakPart = row.value(offset + 3).toDouble();
    r.controlledLoad = row.value(offset + 4).toDouble();
    r.solarPart = row.value(offset + 5).toDouble();
    r.solarRate = row.value(offset + 6).toDouble();
    return r;
}

const QString readingColumns = QStringLiteral(
    "readings.periodType, readings.pollTime, readings.kwh, readings.peakPart, readings.controlledLoad, "
    "readings.solarPart, readCycle.solarRate FROM readings JOIN readCycle ON readings.periodId = "
    "readCycle.id");
} // namespace

double SelectRate(const TReadingStats& rates, int period, int bandKind) {
    if (period < 0 || period >= ratePeriodCount)
        return 0;
    switch (bandKind) {
    case kindPeak:
        return rates.peakRate[size_t(period)];
    case kindOffPeak:
        return rates.offPeakRate[size_t(period)];
    case kindShoulder:
        return rates.shoulderRate[size_t(period)];
    case kindControlled:
        return rates.controlledLoadRate[size_t(period)];
    default:
        return 0;
    }
}

double PeriodRate(const TReadingStats& rates, const QString& dayText, int bandKind) {
    const QDate day = DateOfSqlText(dayText);
    return SelectRate(rates, day.isValid() ? RatePeriodOfDay(rates, day) : 0, bandKind);
}

QString IntervalTimeLabel(const QString& pollTime) {
    const QStringList parts = pollTime.trimmed().split(QLatin1Char(':'));
    bool hourOk = false, minuteOk = false;
    const int hour = parts.value(0).toInt(&hourOk);
    const int minute = parts.value(1).left(2).toInt(&minuteOk);
    if (parts.size() < 2 || !hourOk || !minuteOk || hour < 0 || hour > 24 || minute < 0 || minute > 59)
        return pollTime;
    const int h24 = hour % 24;
    const int h12 = h24 % 12 == 0 ? 12 : h24 % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h12)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(h24 < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

TInterval IntervalFromReading(const TReadingRow& row, const QString& dayText, const TReadingStats& rates) {
    TInterval i;
    i.band = row.periodType;
    i.kwh = rounded(row.kwh, kwhDecimals);
    if (i.band == QLatin1String("PEAK"))
        i.bandKind = kindPeak;
    else if (i.band == QLatin1String("OFFPEAK"))
        i.bandKind = kindOffPeak;
    else if (i.band == QLatin1String("SHOULDER"))
        i.bandKind = kindShoulder;
    else if (i.band == QLatin1String("CONTROLLED"))
        i.bandKind = kindControlled;
    i.isPeak = i.band == QLatin1String("PEAK");
    i.timeLabel = IntervalTimeLabel(row.pollTime);
    i.peakPart = rounded(row.peakPart, kwhDecimals);
    i.controlledLoad = rounded(row.controlledLoad, kwhDecimals);

    // A peak part is controlled load recorded with the peak reading.
    if (i.peakPart > 0) {
        i.controlledLoad = i.peakPart + i.controlledLoad - i.kwh;
        i.peakPart = 0;
    }
    if (i.controlledLoad > 0) {
        if (i.kwh > 0) {
            i.bandKind = kindPeak;
        } else {
            i.band = QStringLiteral("CONTROLLED");
            i.bandKind = kindControlled;
        }
    }

    if (i.band == QLatin1String("PEAK") || i.band == QLatin1String("OFFPEAK") ||
        i.band == QLatin1String("SHOULDER")) {
        const double rate = PeriodRate(rates, dayText, i.bandKind);
        if (i.band == QLatin1String("PEAK"))
            i.peakRate = rate;
        else if (i.band == QLatin1String("OFFPEAK"))
            i.offPeakRate = rate;
        else
            i.shoulderRate = rate;
        if (i.controlledLoad > 0)
            i.controlledLoadRate = PeriodRate(rates, dayText, kindControlled);
    } else if (i.band == QLatin1String("CONTROLLED")) {
        i.controlledLoadRate = PeriodRate(rates, dayText, i.bandKind);
    }

    i.solarKwh = rounded(row.solarPart, solarDecimals);
    i.solarRate = rounded(row.solarRate, kwhDecimals);
    if (i.band == QLatin1String("SHOULDER")) {
        i.shoulderKwh = i.kwh;
        i.kwh = 0;
    } else {
        i.shoulderKwh = 0;
    }
    return i;
}

std::vector<TDay> MakeCycleDays(const TReadingStats& stats) {
    std::vector<TDay> days;
    if (!stats.firstDate.isValid() || !stats.lastDate.isValid())
        return days;
    for (QDate d = stats.firstDate; d <= stats.lastDate; d = d.addDays(1))
        days.push_back(TDay{d, {}});
    return days;
}

TDayIntervalLoader::TDayIntervalLoader(TOdbcSession& session, int cycleId)
    : m_session(session), m_cycleId(cycleId) {}

TDayIntervalLoader::~TDayIntervalLoader() = default;

TResult TDayIntervalLoader::load(std::vector<TDay>& days, const TReadingStats& rates, const QDate& date) {
    TDay* day = nullptr;
    for (TDay& d : days)
        if (d.date == date) {
            day = &d;
            break;
        }
    if (!day)
        return TResult::Done();
    if (!m_statement) {
        m_statement = std::make_unique<TOdbcStatement>(m_session.prepare(
            QStringLiteral("SELECT ") + readingColumns +
            QStringLiteral(" WHERE readings.pollDate = ? AND readings.periodId = ? ORDER BY readings.id")));
        if (!m_statement->isValid()) {
            m_statement.reset();
            return unreadable(m_cycleId, m_session.lastError());
        }
    }
    const QString dayText = DateToSqlString(date);
    const bool ok = m_statement->query({dayText, m_cycleId}, [&](const QVariantList& row) {
        day->intervals.push_back(IntervalFromReading(readingRow(row, 0), dayText, rates));
        return true;
    });
    return ok ? TResult::Done() : unreadable(m_cycleId, m_statement->lastError());
}

TResult LoadDayIntervals(std::vector<TDay>& days, TOdbcSession& session, const TReadingStats& rates,
                         int cycleId, const QDate& date) {
    TDayIntervalLoader loader(session, cycleId);
    return loader.load(days, rates, date);
}

TResult LoadAllDayIntervals(std::vector<TDay>& days, TOdbcSession& session, const TReadingStats& rates,
                            int cycleId) {
    QHash<QString, TDay*> byText;
    for (TDay& d : days)
        byText.insert(DateToSqlString(d.date), &d);
    const bool ok = session.query(QStringLiteral("SELECT readings.pollDate, ") + readingColumns +
                                      QStringLiteral(" WHERE readings.periodId = ? ORDER BY readings.id"),
                                  {cycleId}, [&](const QVariantList& row) {
                                      const QString dayText = row.value(0).toString();
                                      if (TDay* day = byText.value(dayText))
                                          day->intervals.push_back(
                                              IntervalFromReading(readingRow(row, 1), dayText, rates));
                                      return true;
                                  });
    return ok ? TResult::Done() : unreadable(cycleId, session.lastError());
}
