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
    const int first = dateFrom.year() * 12 + dateFrom.month() - 1;
    const int last = dateTo.year() * 12 + dateTo.month() - 1;
    for (int m = first; m <= last && dateFrom <= dateTo; ++m)
        names << Dates::MonthName(m % 12 + 1, 0);
    return names;
}

namespace {
bool within(const QDate& day, const QDate& from, const QDate& to) {
    return from.isValid() && day >= from && (!to.isValid() || day <= to);
}
} // namespace

int RatePeriodOfDay(const TReadingStats& rates, const QDate& day) {
    int period = 0;
    if (within(day, rates.rate1From, rates.rate1To))
        period = 1;
    if (within(day, rates.rate2From, rates.rate2To))
        period = 2;
    return period;
}

double MeterRateOfDay(const TReadingStats& rates, const QDate& day) {
    for (int period = RatePeriodOfDay(rates, day); period > 0; --period)
        if (rates.meterRate[size_t(period)] != 0)
            return rates.meterRate[size_t(period)];
    return rates.meterRate[0];
}

std::vector<TRatePeriodRun> RatePeriodRuns(const TReadingStats& rates, const QDate& from, const QDate& to) {
    std::vector<TRatePeriodRun> runs;
    for (QDate day = from; day.isValid() && day <= to; day = day.addDays(1)) {
        const int period = RatePeriodOfDay(rates, day);
        if (!runs.empty() && runs.back().period == period)
            runs.back().last = day;
        else
            runs.push_back({day, day, period});
    }
    return runs;
}

void SumBandForMonth(TByMonth& month, int band, const std::vector<TRatePeriodRun>& runs,
                     const TReadingStats& stats, const TCycleReadings& readings) {
    TMonthBand& b = month.bands[size_t(band)];
    b = TMonthBand{};
    const TPeriodValues& rates = stats.bandRates(band);
    for (const TRatePeriodRun& run : runs) {
        const size_t p = size_t(run.period);
        if (auto sum = readings.bandSum(band, DateToSqlString(run.first), DateToSqlString(run.last))) {
            b.periodKwh[p] += *sum;
            b.periodRate[p] = rates[p];
        }
    }
    for (size_t p = 0; p < size_t(ratePeriodCount); ++p)
        b.periodCost[p] = b.periodKwh[p] * b.periodRate[p];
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
    const std::vector<TRatePeriodRun> runs = RatePeriodRuns(stats, month.start, month.end);
    for (int band = 0; band < bandCount; ++band)
        SumBandForMonth(month, band, runs, stats, readings);
    SumSolarForMonth(month, stats, readings);
}

void BuildMonths(TReadingStats& stats, const TCycleReadings& readings) {
    stats.monthRecords.clear();
    const QStringList names = CycleMonthNames(stats.dateFrom, stats.dateTo);
    for (int i = 0; i < names.size(); ++i) {
        TByMonth m;
        m.name = names[i];
        m.start = i == 0 ? stats.dateFrom : stats.monthRecords.back().end.addDays(1);
        m.end = std::min(QDate(m.start.year(), m.start.month(), m.start.daysInMonth()), stats.dateTo);
        m.year = m.start.year();
        m.month = m.start.month();
        m.days = DayCount(m.start, m.end);
        ComputeMonth(m, stats, readings);
        stats.monthRecords.push_back(m);
    }
}

void SumMonths(TReadingStats& stats) {
    for (const TByMonth& m : stats.monthRecords) {
        stats.solarKwh += m.solarKwh;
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

    // Every figure of the cycle is of the days the bill covers, its From and To dates included.
    s.dateFrom = bill.dateFrom;
    s.dateTo = bill.dateTo;
    if (!s.dateFrom.isValid() || !s.dateTo.isValid())
        throw TAnalysisError(
            QStringLiteral("Read cycle %1 needs both its From and To dates for the analysis.")
                .arg(bill.cycleId));
    if (s.dateTo < s.dateFrom)
        throw TAnalysisError(QStringLiteral("The To date %1 of read cycle %2 is before its From date %3.")
                                 .arg(DateToSqlString(s.dateTo))
                                 .arg(bill.cycleId)
                                 .arg(DateToSqlString(s.dateFrom)));
    s.days = DayCount(s.dateFrom, s.dateTo);
    BuildMonths(s, readings);

    SumMonths(s);
    BaseRateTotals(s);
    s.months = MonthsOfDays(s.days);
    s.solarPerMonth = Ratio(s.solarKwh, s.months);
    s.solarPerDay = Ratio(s.solarKwh, double(s.days));
    s.solarPerMonthIncome = s.solarPerMonth * s.solarRate;
    s.solarPerDayIncome = s.solarPerDay * s.solarRate;
    return s;
}
