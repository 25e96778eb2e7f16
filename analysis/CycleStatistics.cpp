#include "analysis/CycleStatistics.h"

#include "core/Dates.h"
#include "framework/TKorvelStatement.h"

#include <algorithm>

double TByMonth::totalKwh() const {
    double sum = 0;
    for (const TMonthBand& b : bands)
        sum += b.kwh;
    return sum;
}

const TPeriodValues& TReadingStats::bandRates(int band) const {
    switch (band) {
    case bandPeak:
        return peakRate;
    case bandShoulder:
        return shoulderRate;
    case bandOffPeak:
        return offPeakRate;
    default:
        return controlledLoadRate;
    }
}

TPeriodValues& TReadingStats::bandRates(int band) {
    return const_cast<TPeriodValues&>(static_cast<const TReadingStats*>(this)->bandRates(band));
}

QString DateToSqlString(const QDate& date) {
    if (!date.isValid())
        return QStringLiteral("1899/12/30"); // the zero date of an unset rate change
    return KorvelSql::DateToSqlString(date);
}

QDate DateOfSqlText(const QString& text) {
    if (text.size() < 10 || text[4] != QLatin1Char('/') || text[7] != QLatin1Char('/'))
        return QDate();
    bool okYear = false, okMonth = false, okDay = false;
    const int year = QStringView(text).mid(0, 4).toInt(&okYear);
    const int month = QStringView(text).mid(5, 2).toInt(&okMonth);
    const int day = QStringView(text).mid(8, 2).toInt(&okDay);
    if (!okYear || !okMonth || !okDay)
        return QDate();
    return QDate(year, month, day); // invalid for a day that does not exist
}

int DayCount(const QDate& start, const QDate& end, bool endsAtMidnight) {
    // start at 00:00:01; end at 23:59:01 or 00:00:00
    const double endSeconds = endsAtMidnight ? 0.0 : 86341.0;
    const double span = double(start.daysTo(end)) + (endSeconds - 1.0) / 86400.0;
    return int(span + 1.0); // the fraction is dropped
}

double Ratio(double a, double b) {
    return b == 0.0 ? 0.0 : a / b;
}

double MonthsOfDays(int days) {
    return double(days) * 0.032854209445585215605;
}

QStringList CycleMonthNames(const QDate& dateFrom, const QDate& dateTo) {
    QStringList names;
    if (!dateFrom.isValid() || !dateTo.isValid())
        return names;
    const QDate lastDay = dateTo.addDays(-1);
    const int first = dateFrom.year() * 12 + dateFrom.month() - 1;
    const int last = lastDay.year() * 12 + lastDay.month() - 1;
    for (int m = first; m <= last; ++m)
        names << Dates::MonthName(m % 12 + 1, 0);
    return names;
}

namespace {
bool within(const QDate& day, const QDate& from, const QDate& to) {
    return from.isValid() && day >= from && (!to.isValid() || day <= to);
}

// A rate change that begins after the first day of the month part and not after its last day.
bool beginsInside(const QDate& change, const TByMonth& month) {
    return change.isValid() && change > month.start && change <= month.end;
}
} // namespace

int MonthRatePeriod(const QDate& monthStart, const TReadingStats& stats) {
    if (!stats.rate1From.isValid())
        return 0;
    int period = 0;
    if (within(monthStart, stats.rate1From, stats.rate1To))
        period = 1;
    if (stats.rate2From.isValid() && within(monthStart, stats.rate2From, stats.rate2To))
        period = 2;
    return period;
}

void SumBandForMonth(TByMonth& month, int band, int period, const TReadingStats& stats,
                     const TCycleReadings& readings) {
    TMonthBand& b = month.bands[size_t(band)];
    b = TMonthBand{};
    const TPeriodValues& rates = stats.bandRates(band);
    period = std::clamp(period, 0, 2);

    QDate firstEnd = month.end;
    QDate change;
    const double current = rates[size_t(period)];
    double next = 0;
    if (period == 0) {
        next = rates[1];
        if (beginsInside(stats.rate1From, month))
            change = stats.rate1From;
    } else if (period == 1) {
        next = rates[2];
        if (beginsInside(stats.rate2From, month))
            change = stats.rate2From;
    }
    if (change.isValid())
        firstEnd = change.addDays(-1);

    if (auto sum = readings.bandSum(band, DateToSqlString(month.start), DateToSqlString(firstEnd))) {
        b.periodKwh[size_t(period)] = *sum;
        b.periodRate[size_t(period)] = current;
        b.periodCost[size_t(period)] = b.periodKwh[size_t(period)] * current;
    }
    if (change.isValid()) {
        const size_t p = size_t(period + 1);
        if (auto sum = readings.bandSum(band, DateToSqlString(change), DateToSqlString(month.end))) {
            b.periodKwh[p] = *sum;
            b.periodRate[p] = next;
            b.periodCost[p] = b.periodKwh[p] * next;
        }
    }
    b.kwh = b.periodKwh[0] + b.periodKwh[1] + b.periodKwh[2];
    b.cost = b.periodCost[0] + b.periodCost[1] + b.periodCost[2];
    b.dailyKwh = Ratio(b.kwh, double(month.days));
    b.dailyCost = Ratio(b.cost, double(month.days));
}

void SumSolarForMonth(TByMonth& month, const TReadingStats& stats, const TCycleReadings& readings) {
    month.solarKwh =
        readings.solarSum(DateToSqlString(month.start), DateToSqlString(month.end)).value_or(0.0);
    month.solarIncome = month.solarKwh * stats.solarRate;
    month.solarPerDay = Ratio(month.solarKwh, double(month.days));
    month.solarPerDayIncome = month.solarPerDay * stats.solarRate;
}

void ComputeMonth(TByMonth& month, const TReadingStats& stats, const TCycleReadings& readings) {
    const int period = MonthRatePeriod(month.start, stats);
    for (int band = 0; band < bandCount; ++band)
        SumBandForMonth(month, band, period, stats, readings);
    SumSolarForMonth(month, stats, readings);
}

void BuildMonths(TReadingStats& stats, const QDate& billFrom, const QDate& billTo,
                 const TCycleReadings& readings) {
    stats.monthRecords.clear();
    const QStringList names = CycleMonthNames(billFrom, billTo);
    QDate previousEnd;
    for (int i = 0; i < names.size(); ++i) {
        TByMonth m;
        m.name = names[i];
        m.start = i == 0 ? stats.firstDate : previousEnd.addDays(1);
        const QDate monthEnd(m.start.year(), m.start.month(), m.start.daysInMonth());
        // The month's end at 23:59:01 is later than the To date at 00:00:00 from the To date on.
        if (monthEnd >= billTo) {
            m.end = billTo;
            m.endsAtMidnight = true;
        } else {
            m.end = monthEnd;
        }
        m.year = m.start.year();
        m.month = m.start.month();
        m.days = DayCount(m.start, m.end, m.endsAtMidnight);
        ComputeMonth(m, stats, readings);
        previousEnd = m.end;
        stats.monthRecords.push_back(m);
    }
}

void SumMonths(TReadingStats& stats) {
    for (const TByMonth& m : stats.monthRecords) {
        for (int band = 0; band < bandCount; ++band) {
            stats.bandKwh[size_t(band)] += m.bands[size_t(band)].kwh;
            stats.bandCost[size_t(band)] += m.bands[size_t(band)].cost;
            stats.sumOfMonthDaily[size_t(band)] += m.bands[size_t(band)].dailyKwh;
            stats.sumOfMonthDailyAll += m.bands[size_t(band)].dailyKwh;
        }
    }
    stats.totalKwh = 0;
    stats.totalCost = 0;
    for (int band = 0; band < bandCount; ++band) {
        stats.totalKwh += stats.bandKwh[size_t(band)];
        stats.totalCost += stats.bandCost[size_t(band)];
    }
}

void BaseRateTotals(TReadingStats& stats) {
    for (int band = 0; band < bandCount; ++band) {
        const double base = stats.bandRates(band)[0];
        stats.baseTotalCost[size_t(band)] = base * stats.bandKwh[size_t(band)];
        stats.baseDailyCost[size_t(band)] = base * stats.sumOfMonthDaily[size_t(band)];
    }
}

namespace {
QDate readingDate(const QString& text, int cycleId, const char* which) {
    const QDate d = DateOfSqlText(text);
    if (!d.isValid())
        throw TAnalysisError(
            QStringLiteral("The %1 reading of read cycle %2 has the date \"%3\", which is not a date "
                           "(YYYY/MM/DD).")
                .arg(QLatin1String(which))
                .arg(cycleId)
                .arg(text));
    return d;
}

} // namespace

TReadingStats ComputeCycleStatistics(const TCycleReadings& readings, const TBillFields& bill) {
    TReadingStats s;
    s.solarRate = bill.solarRate;
    s.billTotalKwh = bill.totalKwh;
    s.readMonth = bill.readMonth;
    s.peakRate = bill.peakRate;
    s.shoulderRate = bill.shoulderRate;
    s.offPeakRate = bill.offPeakRate;
    s.controlledLoadRate = bill.controlledLoadRate;
    s.meterRate = bill.meterRate;
    s.rate1From = bill.rate1From;
    s.rate1To = bill.rate1To;
    s.rate2From = bill.rate2From;
    s.rate2To = bill.rate2To;

    s.firstDate = readingDate(readings.firstDateText(), readings.cycleId(), "first");
    s.lastDate = readingDate(readings.lastDateText(), readings.cycleId(), "last");
    s.days = DayCount(s.firstDate, s.lastDate);

    const QDate billFrom = bill.dateFrom;
    const QDate billTo = bill.dateTo;
    if (!billFrom.isValid() || !billTo.isValid())
        throw TAnalysisError(
            QStringLiteral("Read cycle %1 needs both its From and To dates for the analysis.")
                .arg(bill.cycleId));
    if (CycleMonthNames(billFrom, billTo).isEmpty())
        throw TAnalysisError(QStringLiteral("The To date %1 of read cycle %2 is not after its From date %3.")
                                 .arg(DateToSqlString(billTo))
                                 .arg(bill.cycleId)
                                 .arg(DateToSqlString(billFrom)));
    BuildMonths(s, billFrom, billTo, readings);

    if (auto solar = readings.solarSum())
        s.solarKwh += *solar;
    SumMonths(s);
    BaseRateTotals(s);
    s.months = MonthsOfDays(s.days);
    s.solarPerMonth = Ratio(s.solarKwh, s.months);
    s.solarPerDay = Ratio(s.solarKwh, double(s.days));
    s.solarPerMonthIncome = s.solarPerMonth * s.solarRate;
    s.solarPerDayIncome = s.solarPerDay * s.solarRate;
    return s;
}
