// The statistics of a read cycle per month, band and rate period, and the averages shown from them,
// on real database files through the real driver.
#include "analysis/AnalysisDatabase.h"
#include "analysis/CycleAverages.h"
#include "analysis/CycleStatistics.h"
#include "analysis/DayIntervals.h"
#include "tests/analysis/AnalysisFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace {
const QString peak = QStringLiteral("PEAK");
const QString shoulder = QStringLiteral("SHOULDER");
const QString offPeak = QStringLiteral("OFFPEAK");

// Peak 7:00 to 20:00, shoulder 20:00 to 22:00, off peak otherwise; every day's kWh differ, so a
// day counted in the wrong month or period changes the sums. Controlled load at night, solar at noon.
FixtureReading fourBands(const QDate& d, int n) {
    FixtureReading r;
    r.band = n >= 15 && n <= 40 ? peak : (n >= 41 && n <= 44 ? shoulder : offPeak);
    r.kwh = 0.1 + d.day() * 0.01 + (n % 3) * 0.001;
    r.controlledLoad = n <= 8 ? 0.5 + d.month() * 0.01 : 0.0;
    r.solar = n >= 20 && n <= 30 ? 0.2 + d.day() * 0.001 : 0.0;
    return r;
}

// What each analysis band sums from a reading.
double bandValue(int band, const FixtureReading& r) {
    switch (band) {
    case bandPeak:
        return r.band == peak ? r.kwh : 0;
    case bandShoulder:
        return r.band == shoulder ? r.kwh : 0;
    case bandOffPeak:
        return r.band == offPeak ? r.kwh : 0;
    default:
        return r.controlledLoad;
    }
}

double bandSum(int band, const QDate& from, const QDate& to) {
    return SumOf(from, to, fourBands, [band](const FixtureReading& r) { return bandValue(band, r); });
}

QDate date(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd"));
}
QString text(const QDate& d) {
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

void expectNear(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << what;
}

// A shown figure is the value rounded to the page's two decimals.
void expectShown(const QString& shown, double expected, const std::string& what) {
    EXPECT_NEAR(ShownTextValue(shown), expected, 0.0051) << what << " shows " << shown.toStdString();
}

// Base, rate change 1 and rate change 2 rates of every band, all different.
QVariantMap billRates() {
    return {{QStringLiteral("peakCharge"), 0.30},          {QStringLiteral("peakRate1"), 0.33},
            {QStringLiteral("peakRate2"), 0.40},           {QStringLiteral("shoulderRate"), 0.20},
            {QStringLiteral("shoulderRate1"), 0.22},       {QStringLiteral("shoulderRate2"), 0.25},
            {QStringLiteral("offPeakCharge"), 0.10},       {QStringLiteral("offPeakRate1"), 0.11},
            {QStringLiteral("offPeakRate2"), 0.12},        {QStringLiteral("controlledLoadRate"), 0.08},
            {QStringLiteral("controlledLoadRate1"), 0.09}, {QStringLiteral("controlledLoadRate2"), 0.10},
            {QStringLiteral("billTotal"), 100.0}};
}

double rateOf(const QVariantMap& bill, int band, int period) {
    static const char* names[bandCount][3] = {
        {"peakCharge", "peakRate1", "peakRate2"},
        {"shoulderRate", "shoulderRate1", "shoulderRate2"},
        {"offPeakCharge", "offPeakRate1", "offPeakRate2"},
        {"controlledLoadRate", "controlledLoadRate1", "controlledLoadRate2"}};
    return bill.value(QString::fromLatin1(names[band][period])).toDouble();
}

struct Cycle {
    AnalysisFixture db;
    int meter = 0;
    int cycle = 0;
    Cycle(const QDate& billFrom, const QDate& billTo, const QDate& readFrom, const QDate& readTo,
          QVariantMap bill = billRates()) {
        meter = db.addMeter();
        bill.insert(QStringLiteral("dateFrom"), text(billFrom));
        bill.insert(QStringLiteral("dateTo"), text(billTo));
        cycle = db.addCycle(meter, bill);
        db.addReadings(meter, cycle, readFrom, readTo, fourBands);
    }
};
} // namespace

struct MonthRecordExpectation {
    const char* start;
    const char* end;
    int days;
};

struct MonthListCase {
    const char* name;
    const char* billFrom;
    const char* billTo; // readings run from billFrom to here
    QStringList months;
    std::vector<MonthRecordExpectation> records; // first and last record
};

class MonthList : public ::testing::TestWithParam<MonthListCase> {};

// The months of a cycle are those of the bill's days, its To date included; the last record ends
// on the To date. Every reading of the cycle lands in exactly one month, and the cycle's days are
// the bill's days.
TEST_P(MonthList, RecordsCoverTheCycle) {
    const MonthListCase& c = GetParam();
    Cycle cycle(date(c.billFrom), date(c.billTo), date(c.billFrom), date(c.billTo));
    auto analysis = cycle.db.analyse(cycle.cycle);
    const TReadingStats& s = analysis->stats();

    QStringList names;
    for (const TByMonth& m : s.monthRecords)
        names << m.name;
    EXPECT_EQ(names, c.months);
    EXPECT_EQ(analysis->monthsOfPeriod(), QStringList{QStringLiteral("Average Monthly")} + c.months);
    ASSERT_FALSE(s.monthRecords.empty());

    const TByMonth& first = s.monthRecords.front();
    const TByMonth& last = s.monthRecords.back();
    EXPECT_EQ(text(first.start), QString::fromLatin1(c.records.front().start));
    EXPECT_EQ(text(first.end), QString::fromLatin1(c.records.front().end));
    EXPECT_EQ(first.days, c.records.front().days);
    EXPECT_EQ(text(last.start), QString::fromLatin1(c.records.back().start));
    EXPECT_EQ(text(last.end), QString::fromLatin1(c.records.back().end));
    EXPECT_EQ(last.days, c.records.back().days);
    int days = 0;
    for (size_t i = 0; i < s.monthRecords.size(); ++i) {
        days += s.monthRecords[i].days;
        if (i > 0) {
            EXPECT_EQ(s.monthRecords[i].start, s.monthRecords[i - 1].end.addDays(1)) << "record " << i;
        }
    }

    EXPECT_EQ(s.days, date(c.billFrom).daysTo(date(c.billTo)) + 1);
    EXPECT_EQ(days, s.days);
    EXPECT_EQ(analysis->averages().days, s.days);
    for (int band = 0; band < bandCount; ++band)
        expectNear(s.bandKwh[size_t(band)], bandSum(band, date(c.billFrom), date(c.billTo)),
                   "band " + std::to_string(band));
    expectNear(
        s.solarKwh,
        SumOf(date(c.billFrom), date(c.billTo), fourBands, [](const FixtureReading& r) { return r.solar; }),
        "solar");
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, MonthList,
    ::testing::Values(MonthListCase{"NovToMidFeb",
                                    "2020/11/15",
                                    "2021/02/14",
                                    {"November", "December", "January", "February"},
                                    {{"2020/11/15", "2020/11/30", 16}, {"2021/02/01", "2021/02/14", 14}}},
                      // The To date is a day of the bill: a bill to 1 February has one day of it.
                      MonthListCase{"NovToFirstOfFeb",
                                    "2020/11/15",
                                    "2021/02/01",
                                    {"November", "December", "January", "February"},
                                    {{"2020/11/15", "2020/11/30", 16}, {"2021/02/01", "2021/02/01", 1}}},
                      MonthListCase{"NovToEndOfJan",
                                    "2020/11/15",
                                    "2021/01/31",
                                    {"November", "December", "January"},
                                    {{"2020/11/15", "2020/11/30", 16}, {"2021/01/01", "2021/01/31", 31}}},
                      MonthListCase{"OneMonth",
                                    "2021/03/03",
                                    "2021/03/28",
                                    {"March"},
                                    {{"2021/03/03", "2021/03/28", 26}, {"2021/03/03", "2021/03/28", 26}}},
                      // A whole year: the months are counted across the year boundary, none is dropped.
                      MonthListCase{"AYear",
                                    "2020/03/15",
                                    "2021/03/15",
                                    {"March", "April", "May", "June", "July", "August", "September",
                                     "October", "November", "December", "January", "February", "March"},
                                    {{"2020/03/15", "2020/03/31", 17}, {"2021/03/01", "2021/03/15", 15}}}),
    [](const ::testing::TestParamInfo<MonthListCase>& test) { return std::string(test.param.name); });

TEST(MonthList, ToDateNotAfterFromDateIsRefused) {
    AnalysisFixture db;
    const int meter = db.addMeter();
    QVariantMap bill = billRates();
    bill.insert(QStringLiteral("dateFrom"), QStringLiteral("2021/03/15"));
    bill.insert(QStringLiteral("dateTo"), QStringLiteral("2021/02/14"));
    const int cycle = db.addCycle(meter, bill);
    db.addReadings(meter, cycle, date("2021/02/01"), date("2021/02/02"), fourBands);
    TReadCycleAnalysis analysis;
    const TAnalysisRun run = analysis.ShowReadCycle(db.session(), db.bill(cycle), db.config(meter));
    EXPECT_EQ(run.outcome, AnalysisResult::failed);
    EXPECT_TRUE(run.result.text.contains(QStringLiteral("2021/02/14"))) << run.result.text.toStdString();
}

struct RateChangeCase {
    const char* name;
    const char* rate1From;
    const char* rate1To;
    const char* rate2From; // "" when not set
    const char* rate2To;
    // month, day on which the month is split (0: not split), the period the month begins in
    std::vector<std::tuple<int, int, int>> months;
};

class RateChange : public ::testing::TestWithParam<RateChangeCase> {};

// A rate change inside a month prices the days before it at the month's rate and the days from it
// at the next rate, for every band.
TEST_P(RateChange, SplitsTheMonthOnTheChangeDay) {
    const RateChangeCase& c = GetParam();
    QVariantMap bill = billRates();
    bill.insert(QStringLiteral("rateChange1From"), QString::fromLatin1(c.rate1From));
    bill.insert(QStringLiteral("rateChange1To"), QString::fromLatin1(c.rate1To));
    if (*c.rate2From) {
        bill.insert(QStringLiteral("rateChange2From"), QString::fromLatin1(c.rate2From));
        bill.insert(QStringLiteral("rateChange2To"), QString::fromLatin1(c.rate2To));
    }
    Cycle cycle(date("2021/02/15"), date("2021/04/15"), date("2021/02/15"), date("2021/04/14"), bill);
    auto analysis = cycle.db.analyse(cycle.cycle);
    const TReadingStats& s = analysis->stats();
    ASSERT_EQ(s.monthRecords.size(), c.months.size());

    double totalCost = 0;
    for (size_t i = 0; i < c.months.size(); ++i) {
        const auto [month, splitDay, period] = c.months[i];
        const TByMonth& m = s.monthRecords[i];
        ASSERT_EQ(m.month, month);
        const QDate splitAt = splitDay ? QDate(2021, month, splitDay) : QDate();
        const QDate lastDay = std::min(m.end, date("2021/04/14"));
        for (int band = 0; band < bandCount; ++band) {
            const std::string what = "month " + std::to_string(month) + " band " + std::to_string(band);
            const TMonthBand& b = m.bands[size_t(band)];
            const double before = bandSum(band, m.start, splitAt.isValid() ? splitAt.addDays(-1) : lastDay);
            const double after = splitAt.isValid() ? bandSum(band, splitAt, lastDay) : 0.0;
            for (int p = 0; p < 3; ++p) {
                const double expectedKwh =
                    p == period ? before : (splitAt.isValid() && p == period + 1 ? after : 0.0);
                expectNear(b.periodKwh[size_t(p)], expectedKwh, what + " period " + std::to_string(p));
                if (expectedKwh > 0) {
                    EXPECT_DOUBLE_EQ(b.periodRate[size_t(p)], rateOf(bill, band, p))
                        << what << " period " << p;
                }
                expectNear(b.periodCost[size_t(p)], expectedKwh * rateOf(bill, band, p), what + " cost");
            }
            expectNear(b.kwh, before + after, what + " kwh");
            expectNear(b.dailyKwh, (before + after) / m.days, what + " daily");
            totalCost += double(b.cost);
        }
    }
    expectNear(s.totalCost, totalCost, "total cost");
    expectShown(analysis->analysisPage().value(QStringLiteral("totalCost")), s.totalCost, "totalCost");
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, RateChange,
    ::testing::Values(
        // 10 March: 1 to 9 March at the base rate, 10 to 31 March at rate 1; April all rate 1.
        RateChangeCase{
            "TenthOfMarch", "2021/03/10", "2021/04/15", "", "", {{2, 0, 0}, {3, 10, 0}, {4, 0, 1}}},
        // A second change on 5 April splits April between rate 1 and rate 2.
        RateChangeCase{"SecondChangeInApril",
                       "2021/03/10",
                       "2021/04/04",
                       "2021/04/05",
                       "2021/04/15",
                       {{2, 0, 0}, {3, 10, 0}, {4, 5, 1}}},
        // A rate change without its To date lasts to the end of the cycle.
        RateChangeCase{"NoToDate", "2021/03/10", "", "", "", {{2, 0, 0}, {3, 10, 0}, {4, 0, 1}}},
        // A change on the first of a month starts that month in the new period.
        RateChangeCase{
            "FirstOfMarch", "2021/03/01", "2021/04/15", "", "", {{2, 0, 0}, {3, 0, 1}, {4, 0, 1}}}),
    [](const ::testing::TestParamInfo<RateChangeCase>& test) { return std::string(test.param.name); });

// The rates of rate change 2 are never used without its dates, December included (the unset date
// falls on 30 December 1899).
TEST(RateChange, DecemberWithoutSecondChangeKeepsThePeriodOfTheFirst) {
    struct Case {
        const char* rate1From;
        int decemberPeriod;
    };
    for (const Case& c : {Case{"2020/12/01", 1}, Case{"2021/01/10", 0}, Case{"2020/11/20", 1}}) {
        SCOPED_TRACE(c.rate1From);
        QVariantMap bill = billRates();
        bill.insert(QStringLiteral("rateChange1From"), QString::fromLatin1(c.rate1From));
        bill.insert(QStringLiteral("rateChange1To"), QStringLiteral("2021/02/14"));
        bill.insert(QStringLiteral("rateChange2From"), QStringLiteral("0000/00/00"));
        Cycle cycle(date("2020/11/15"), date("2021/02/14"), date("2020/11/15"), date("2021/02/13"), bill);
        auto analysis = cycle.db.analyse(cycle.cycle);
        const TReadingStats& s = analysis->stats();
        ASSERT_EQ(s.monthRecords.size(), 4u);
        const TByMonth& december = s.monthRecords[1];
        EXPECT_EQ(RatePeriodOfDay(s, december.start), c.decemberPeriod);
        for (int band = 0; band < bandCount; ++band) {
            const TMonthBand& b = december.bands[size_t(band)];
            expectNear(b.periodKwh[size_t(c.decemberPeriod)],
                       bandSum(band, date("2020/12/01"), date("2020/12/31")),
                       "december band " + std::to_string(band));
            expectNear(b.cost, b.kwh * rateOf(bill, band, c.decemberPeriod), "december cost");
        }
        for (const TByMonth& m : s.monthRecords)
            for (const TMonthBand& b : m.bands)
                EXPECT_EQ(b.periodKwh[2], 0.0) << m.name.toStdString();
    }
}

TEST(Averages, AverageRateCountsOnlyRatesAboveZero) {
    struct Case {
        TPeriodValues rates;
        double average;
    };
    for (const Case& c : {Case{{0.25, 0.0, 0.27}, 0.26}, Case{{0.0, 0.0, 0.0}, 0.0},
                          Case{{0.2, 0.0, 0.0}, 0.2}, Case{{0.3, 0.33, 0.36}, 0.33}})
        EXPECT_NEAR(AverageRate(c.rates), c.average, 1e-6)
            << c.rates[0] << " " << c.rates[1] << " " << c.rates[2];
}

TEST(Averages, DailyAndMonthlyCostsUseTheAverageRate) {
    QVariantMap bill = billRates();
    bill.insert(QStringLiteral("peakCharge"), 0.25);
    bill.insert(QStringLiteral("peakRate1"), 0.0);
    bill.insert(QStringLiteral("peakRate2"), 0.27);
    Cycle cycle(date("2021/07/01"), date("2021/09/29"), date("2021/07/01"), date("2021/09/28"), bill);
    auto analysis = cycle.db.analyse(cycle.cycle);
    const TReadingStats& s = analysis->stats();
    const CycleAverages& a = analysis->averages();

    const double peakKwh = bandSum(bandPeak, date("2021/07/01"), date("2021/09/28"));
    expectNear(a.dailyKwh[bandPeak], peakKwh / a.days, "daily peak kWh");
    expectNear(a.dailyCost[bandPeak], peakKwh / a.days * 0.26, "daily peak cost");
    expectNear(a.monthlyCost[bandPeak], peakKwh / s.months * 0.26, "monthly peak cost");
    expectShown(analysis->analysisPage().value(QStringLiteral("peakDailyAverageCost")),
                peakKwh / a.days * 0.26, "peakDailyAverageCost");
    // Without rate changes the average rate is the base rate, and the costs add up to the cycle's.
    expectNear(s.baseTotalCost[bandOffPeak], s.bandKwh[bandOffPeak] * 0.10, "off-peak base total");
    expectShown(analysis->analysisPage().value(QStringLiteral("totalOffPeakCost")),
                s.bandKwh[bandOffPeak] * 0.10, "totalOffPeakCost");
    // Every band's kWh at its base rate.
    const QDate from = date("2021/07/01"), to = date("2021/09/28");
    expectNear(analysis->getTotalKwh(),
               peakKwh * 0.25 + bandSum(bandShoulder, from, to) * 0.20 +
                   bandSum(bandOffPeak, from, to) * 0.10 + bandSum(bandControlledLoad, from, to) * 0.08,
               "kWh at the base rates");
}

// The monthly chart: the bars of the bands the meter has, then solar, month after month.
TEST(Averages, MonthlyChartBarsFollowTheMetersBands) {
    Cycle cycle(date("2020/11/15"), date("2021/01/15"), date("2020/11/15"), date("2021/01/14"));
    auto analysis = cycle.db.analyse(cycle.cycle);
    TConfig config;
    config.incPeak = true;
    config.incOffPeak = true;
    config.solarGeneration = true;
    const std::vector<TChartBar> bars = analysis->MonthlyChartBars(config);
    QStringList labels;
    for (const TChartBar& b : bars)
        labels << b.label;
    EXPECT_EQ(labels, QStringList({"Peak Nov", "Off Peak Nov", "Solar Nov", "Peak Dec", "Off Peak Dec",
                                   "Solar Dec", "Peak Jan", "Off Peak Jan", "Solar Jan"}));
    ASSERT_EQ(bars.size(), 9u);
    expectNear(bars[3].value, bandSum(bandPeak, date("2020/12/01"), date("2020/12/31")), "peak December");
    expectNear(bars[7].value, bandSum(bandOffPeak, date("2021/01/01"), date("2021/01/14")),
               "off peak January");
    EXPECT_EQ(bars[2].colour, QStringLiteral("lime"));
}

TEST(Averages, NinetyDaysAreTwoPointNineFiveSevenMonths) {
    Cycle cycle(date("2021/01/01"), date("2021/03/31"), date("2021/01/01"), date("2021/03/31"));
    auto analysis = cycle.db.analyse(cycle.cycle);
    EXPECT_EQ(analysis->stats().days, 90);
    EXPECT_NEAR(analysis->stats().months, 2.957, 0.0005);
    EXPECT_EQ(analysis->labels().value(QStringLiteral("lbMonths")), QStringLiteral("=2.957 Months"));
    EXPECT_EQ(analysis->analysisPage().value(QStringLiteral("days")), QStringLiteral("90"));
    const double all = SumOf(date("2021/01/01"), date("2021/03/31"), fourBands,
                             [](const FixtureReading& r) { return r.kwh + r.controlledLoad; });
    expectShown(analysis->analysisPage().value(QStringLiteral("monthAverageKwh")), all / (90 / 30.4375),
                "monthAverageKwh");
}

TEST(Averages, DayCountDropsTheFraction) {
    struct Case {
        const char* start;
        const char* end;
        bool endsAtMidnight;
        int days;
    };
    for (const Case& c :
         {Case{"2021/04/01", "2021/04/30", false, 30}, Case{"2021/04/01", "2021/04/30", true, 29},
          Case{"2021/04/10", "2021/04/10", false, 1}, Case{"2021/04/10", "2021/04/10", true, 0},
          Case{"2020/12/31", "2021/01/01", false, 2}})
        EXPECT_EQ(DayCount(date(c.start), date(c.end), c.endsAtMidnight), c.days) << c.start << " " << c.end;
}

// "Actual for month" shows one month record; "Average Monthly" shows the cycle's averages again.
TEST(Averages, ActualForMonthShowsThatMonth) {
    Cycle cycle(date("2021/07/15"), date("2021/10/14"), date("2021/07/15"), date("2021/10/13"));
    auto analysis = cycle.db.analyse(cycle.cycle);
    const TPageTexts& page = analysis->analysisPage();
    const QString cycleDays = page.value(QStringLiteral("mDays"));

    ASSERT_TRUE(analysis->ShowAverageOrMonth(QStringLiteral("August")));
    EXPECT_EQ(page.value(QStringLiteral("mDays")), QStringLiteral("31"));
    double kwh = 0, peakCost = 0;
    for (int band = 0; band < bandCount; ++band)
        kwh += bandSum(band, date("2021/08/01"), date("2021/08/31"));
    peakCost = bandSum(bandPeak, date("2021/08/01"), date("2021/08/31")) * 0.30;
    expectShown(page.value(QStringLiteral("monthAverageKwh")), kwh, "monthAverageKwh");
    expectShown(page.value(QStringLiteral("dailyAverageKwh")), kwh / 31, "dailyAverageKwh");
    expectShown(page.value(QStringLiteral("peakTotalCost")), peakCost, "peakTotalCost");
    expectShown(page.value(QStringLiteral("peakMonthlyAverageCost")), peakCost, "peakMonthlyAverageCost");
    expectShown(page.value(QStringLiteral("peakDailyAverageCost")), peakCost / 31, "peakDailyAverageCost");
    EXPECT_EQ(analysis->captions().value(QStringLiteral("Consumption")),
              QStringLiteral("Consumption (Average for August )"));
    EXPECT_EQ(analysis->captions().value(QStringLiteral("mDays")), QStringLiteral("Days in August"));

    // Months outside the cycle and unknown names change nothing.
    EXPECT_FALSE(analysis->ShowAverageOrMonth(QStringLiteral("December")));
    EXPECT_FALSE(analysis->ShowAverageOrMonth(QStringLiteral("Smarch")));
    EXPECT_EQ(page.value(QStringLiteral("mDays")), QStringLiteral("31"));

    ASSERT_TRUE(analysis->ShowAverageOrMonth(QStringLiteral("Average Monthly")));
    EXPECT_EQ(page.value(QStringLiteral("mDays")), cycleDays);
    EXPECT_EQ(analysis->captions().value(QStringLiteral("Consumption")),
              QStringLiteral("Consumption (Average for cycle)"));
    EXPECT_EQ(analysis->captions().value(QStringLiteral("mDays")), QStringLiteral("Days in cycle"));
    EXPECT_EQ(page.value(QStringLiteral("mDays")), page.value(QStringLiteral("days")));
    expectShown(page.value(QStringLiteral("monthAverageKwh")),
                analysis->stats().totalKwh / analysis->stats().months, "monthAverageKwh of the cycle");
}

// Costs are shown with the meter's GST rate added when the inclusive display is on; kWh and the
// verification page are not affected.
TEST(Averages, InclusiveCostsAddTheMetersGstRate) {
    AnalysisFixture db;
    const int meter = db.addMeter({{QStringLiteral("gstRate"), 15.0}});
    QVariantMap bill = billRates();
    bill.insert(QStringLiteral("dateFrom"), QStringLiteral("2021/07/01"));
    bill.insert(QStringLiteral("dateTo"), QStringLiteral("2021/08/01"));
    const int cycle = db.addCycle(meter, bill);
    db.addReadings(meter, cycle, date("2021/07/01"), date("2021/07/31"), fourBands);

    auto exclusive = db.analyse(cycle, false);
    auto inclusive = db.analyse(cycle, true);
    const double peakCost = exclusive->stats().bandCost[bandPeak];
    for (const char* field : {"cyclePeakCost", "peakTotalCost", "peakDailyAverageCost", "totalCost"}) {
        const double ex = ShownTextValue(exclusive->analysisPage().value(QLatin1String(field)));
        const double in = ShownTextValue(inclusive->analysisPage().value(QLatin1String(field)));
        EXPECT_NEAR(in, ex * 1.15, 0.011) << field;
    }
    expectShown(inclusive->analysisPage().value(QStringLiteral("cyclePeakCost")), peakCost * 1.15,
                "cyclePeakCost");
    EXPECT_EQ(inclusive->analysisPage().value(QStringLiteral("CyclePeakKwh")),
              exclusive->analysisPage().value(QStringLiteral("CyclePeakKwh")));
    for (const QString& field : TReadCycleAnalysis::VerificationFieldNames())
        EXPECT_EQ(inclusive->verificationPage().value(field), exclusive->verificationPage().value(field))
            << field.toStdString();

    inclusive->ShowCosts(false);
    EXPECT_EQ(inclusive->captions().value(QStringLiteral("ratesGstIncEx")),
              QStringLiteral("Showing totals EXCLUSIVE of GST."));
    for (const char* field : {"cyclePeakCost", "peakTotalCost", "peakDailyAverageCost", "totalCost"})
        EXPECT_EQ(inclusive->analysisPage().value(QLatin1String(field)),
                  exclusive->analysisPage().value(QLatin1String(field)))
            << field;
    inclusive->ShowCosts(true);
    EXPECT_EQ(inclusive->captions().value(QStringLiteral("ratesGstIncEx")),
              QStringLiteral("Showing totals INCLUSIVE of GST."));
    expectShown(inclusive->analysisPage().value(QStringLiteral("cyclePeakCost")), peakCost * 1.15,
                "cyclePeakCost again");
}

TEST(ReadCycle, CycleWithoutReadingsOrBillTotalIsNotAnalysed) {
    AnalysisFixture db;
    const int meter = db.addMeter();
    QVariantMap bill = billRates();
    bill.insert(QStringLiteral("dateFrom"), QStringLiteral("2021/07/01"));
    bill.insert(QStringLiteral("dateTo"), QStringLiteral("2021/08/01"));
    const int noReadings = db.addCycle(meter, bill);
    bill.remove(QStringLiteral("billTotal"));
    const int noTotal = db.addCycle(meter, bill);
    db.addReadings(meter, noTotal, date("2021/07/01"), date("2021/07/02"), fourBands);

    TReadCycleAnalysis analysis;
    const TAnalysisRun none = analysis.ShowReadCycle(db.session(), db.bill(noReadings), db.config(meter));
    EXPECT_EQ(none.outcome, AnalysisResult::noReadings);
    EXPECT_FALSE(none.result.tells()) << "the window handles it by itself";
    EXPECT_TRUE(analysis.analysisPage().isEmpty());
    EXPECT_EQ(analysis.ShowReadCycle(db.session(), db.bill(noTotal), db.config(meter)).outcome,
              AnalysisResult::noBillTotal);
    EXPECT_TRUE(analysis.verificationPage().isEmpty());
    EXPECT_FALSE(analysis.ShowAverageOrMonth(QStringLiteral("July")));
}

// A month of the bill without readings (readings only on the bill's To date) counts its day and
// shows numbers, not an endless figure.
TEST(ReadCycle, MonthPartWithoutReadingsShowsNumbers) {
    Cycle cycle(date("2021/04/30"), date("2021/05/01"), date("2021/05/01"), date("2021/05/01"));
    auto analysis = cycle.db.analyse(cycle.cycle);
    ASSERT_EQ(analysis->stats().monthRecords.size(), 2u);
    EXPECT_EQ(analysis->stats().monthRecords[0].days, 1);
    EXPECT_EQ(analysis->stats().monthRecords[0].totalKwh(), 0.0);
    EXPECT_EQ(analysis->stats().days, 2);
    EXPECT_GT(analysis->stats().totalKwh, 0.0);
    for (const auto& [name, text] : analysis->analysisPage().entries()) {
        if (name == QLatin1String("dateFrom") || name == QLatin1String("dateTo"))
            continue;
        bool ok = false;
        QLocale().toDouble(text, &ok);
        EXPECT_TRUE(ok) << name.toStdString() << " shows " << text.toStdString();
    }
}

// The bill is read once when the cycle is loaded: a figure or date that cannot be read is told
// there, every one named with what it holds, and the analysis does not start.
TEST(ReadCycle, BillFigureThatIsNotANumberIsNamed) {
    AnalysisFixture db;
    const int meter = db.addMeter();
    QVariantMap bill = billRates();
    bill.insert(QStringLiteral("dateFrom"), QStringLiteral("2021/07/01"));
    bill.insert(QStringLiteral("dateTo"), QStringLiteral("2021/08/01"));
    bill.insert(QStringLiteral("shoulderRate1"), QStringLiteral("0.2x"));
    bill.insert(QStringLiteral("rateChange2To"), QStringLiteral("2021/13/45"));
    const int cycle = db.addCycle(meter, bill);
    db.addReadings(meter, cycle, date("2021/07/01"), date("2021/07/03"), fourBands);

    TBillFields fields;
    fields.cycleId = -1;
    const TResult run = TBillFields::Load(db.session(), cycle, fields);
    EXPECT_EQ(run.kind, MessageKind::Error);
    EXPECT_EQ(run.caption, QStringLiteral("Data Analysis"));
    EXPECT_TRUE(run.text.contains(QStringLiteral("\"shoulderRate1\""))) << run.text.toStdString();
    EXPECT_TRUE(run.text.contains(QStringLiteral("0.2x"))) << run.text.toStdString();
    EXPECT_TRUE(run.text.contains(
        QStringLiteral("\"rateChange2To\" of read cycle %1 holds \"2021/13/45\"").arg(cycle)))
        << run.text.toStdString();
    EXPECT_EQ(fields.cycleId, -1) << "left as it was";
}

// What the loaders of "Get Record" tell when they cannot do their part: the kind, the caption the
// window shows and the figure or id that is at fault.
TEST(ReadCycle, LoadersThatFailSayWhatAndWhere) {
    AnalysisFixture db;
    const int meter = db.addMeter({{QStringLiteral("incShoulder"), QStringLiteral("maybe")}});
    TConfig config;
    const TResult badFlag = ReadMeterConfig(db.session(), meter, config);
    EXPECT_EQ(badFlag.kind, MessageKind::Error);
    EXPECT_EQ(badFlag.caption, QStringLiteral("Meter Configuration"));
    EXPECT_TRUE(badFlag.text.contains(QStringLiteral("\"maybe\" in incShoulder")))
        << badFlag.text.toStdString();
    EXPECT_FALSE(config.valid) << "left as it was";

    TBillFields bill;
    const QString gone = db.path() + QStringLiteral("-gone");
    const struct {
        const char* what;
        TResult result;
        const char* caption;
        QString mentions;
    } cases[] = {
        {"no such meter", ReadMeterConfig(db.session(), 4711, config), "Meter Configuration",
         QStringLiteral("4711")},
        {"no such read cycle", TBillFields::Load(db.session(), 99, bill), "Data Analysis",
         QStringLiteral("99")},
        {"no such database file", OpenOhmixSession(*std::make_unique<TOdbcSession>(), gone),
         "Database not usable", gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.kind, MessageKind::Error);
        EXPECT_EQ(c.result.caption, QLatin1String(c.caption));
        EXPECT_TRUE(c.result.text.contains(c.mentions)) << c.result.text.toStdString();
    }

    // A database without readings: the day loaders name the cycle.
    ASSERT_TRUE(db.session().exec(QStringLiteral("DROP TABLE readings")));
    TReadingStats stats;
    stats.firstDate = QDate(2021, 7, 1);
    stats.lastDate = QDate(2021, 7, 2);
    std::vector<TDay> days = MakeCycleDays(stats);
    ASSERT_FALSE(days.empty());
    for (const TResult& r : {LoadAllDayIntervals(days, db.session(), stats, 42),
                             LoadDayIntervals(days, db.session(), stats, 42, QDate(2021, 7, 1))}) {
        EXPECT_EQ(r.kind, MessageKind::Error);
        EXPECT_EQ(r.caption, QStringLiteral("Data Analysis"));
        EXPECT_TRUE(r.text.contains(QStringLiteral("read cycle 42"))) << r.text.toStdString();
    }
}
