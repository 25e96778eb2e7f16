#include "analysis/CycleAverages.h"

#include "analysis/CycleStatistics.h"
#include "framework/TKorvelODBConnect.h"

#include <QLocale>

#include <cmath>

void CycleAverages::reset() {
    CycleAverages fresh;
    fresh.dualRate = dualRate;
    fresh.gstFactor = gstFactor;
    fresh.offPeakRatio = offPeakRatio;
    fresh.deemedOffPeakKwh = deemedOffPeakKwh;
    *this = fresh;
}

double AverageRate(const TPeriodValues& rates) {
    double sum = 0;
    int used = 0;
    for (double r : rates) {
        sum += r;
        if (r > 0)
            ++used;
    }
    if (sum <= 0 || used == 0)
        return sum;
    return sum / double(used);
}

void getDailyAverageKwh(CycleAverages& averages, const TByMonth& month) {
    averages.monthlyTotalKwh += month.totalKwh();
    averages.solarPerMonth += month.solarKwh;
    averages.solarPerMonthIncome += month.solarIncome;
}

void getMonthlyAverages(CycleAverages& averages, const TReadingStats& stats) {
    averages.monthlyTotalKwh = Ratio(averages.monthlyTotalKwh, stats.months);
    averages.dailyTotalKwh = 0;
    for (int band = 0; band < bandCount; ++band) {
        const size_t b = size_t(band);
        const double rate = AverageRate(stats.bandRates(band));
        averages.dailyKwh[b] = Ratio(stats.bandKwh[b], double(averages.days));
        averages.dailyCost[b] = averages.dailyKwh[b] * rate;
        averages.monthlyKwh[b] = Ratio(stats.bandKwh[b], stats.months);
        averages.monthlyCost[b] = averages.monthlyKwh[b] * rate;
        averages.dailyTotalKwh += averages.dailyKwh[b];
    }
    averages.solarPerMonth = Ratio(averages.solarPerMonth, stats.months);
    averages.solarPerMonthIncome = Ratio(averages.solarPerMonthIncome, stats.months);
}

void ComputeCycleAverages(CycleAverages& averages, const TReadingStats& stats) {
    averages.days = 0;
    for (const TByMonth& m : stats.monthRecords)
        averages.days += m.days;
    for (const TByMonth& m : stats.monthRecords)
        getDailyAverageKwh(averages, m);
    getMonthlyAverages(averages, stats);
}

void AveragesOfMonth(CycleAverages& averages, const TByMonth& month) {
    averages.days = month.days;
    averages.dailyTotalKwh = 0;
    averages.monthlyTotalKwh = 0;
    for (int band = 0; band < bandCount; ++band) {
        const size_t b = size_t(band);
        const TMonthBand& mb = month.bands[b];
        averages.dailyKwh[b] = mb.dailyKwh;
        averages.monthlyKwh[b] = mb.kwh;
        averages.dailyCost[b] = mb.dailyCost;
        averages.monthlyCost[b] = mb.cost;
        averages.dailyTotalKwh += mb.dailyKwh;
        averages.monthlyTotalKwh += mb.kwh;
    }
    averages.solarPerDay = month.solarPerDay;
    averages.solarPerMonth = month.solarKwh;
    averages.solarPerDayIncome = month.solarPerDayIncome;
    averages.solarPerMonthIncome = month.solarIncome;
}

QString FormatCost(const QString& format, double x, bool inclusiveOfGst, double gstPercent) {
    const double value = inclusiveOfGst ? x + x * (gstPercent / 100.0) : x;
    return FormatFloat(value, format);
}

int DecimalsOfPattern(const QString& pattern) {
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(pattern.size() - point - 1);
}

double ShownTextValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = QLocale().toDouble(t, &ok);
    if (ok)
        return v;
    return QLocale::c().toDouble(t);
}

double ShownValue(double value, const QString& pattern) {
    return ShownTextValue(FormatFloat(value, pattern));
}

double RoundedAsShown(double value, int decimals) {
    // The same rounding as the number formats: half away from zero, with the tiny nudge that keeps
    // 2.675 (held as 2.67499999...) rounding the way its decimal text reads.
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::floor(std::fabs(value) * scale * (1.0 + 1e-13) + 0.5);
    return (value < 0 ? -scaled : scaled) / scale;
}
