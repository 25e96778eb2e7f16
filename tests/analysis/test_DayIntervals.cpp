// The intervals of a day with their bands and the rate of their day, loaded from a real database.
#include "analysis/CycleAverages.h"
#include "analysis/DayIntervals.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/ResultAssertions.h"

#include <gtest/gtest.h>

#include <map>

namespace {
QDate date(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd"));
}

const QVariantMap rates{{QStringLiteral("peakCharge"), 0.30},
                        {QStringLiteral("peakRate1"), 0.33},
                        {QStringLiteral("peakRate2"), 0.40},
                        {QStringLiteral("offPeakCharge"), 0.10},
                        {QStringLiteral("offPeakRate1"), 0.11},
                        {QStringLiteral("offPeakRate2"), 0.12},
                        {QStringLiteral("shoulderRate"), 0.20},
                        {QStringLiteral("shoulderRate1"), 0.22},
                        {QStringLiteral("shoulderRate2"), 0.25},
                        {QStringLiteral("controlledLoadRate"), 0.08},
                        {QStringLiteral("controlledLoadRate1"), 0.09},
                        {QStringLiteral("controlledLoadRate2"), 0.10},
                        {QStringLiteral("solarRate"), 0.125},
                        {QStringLiteral("billTotal"), 50.0},
                        {QStringLiteral("dateFrom"), QStringLiteral("2021/03/01")},
                        {QStringLiteral("dateTo"), QStringLiteral("2021/03/31")},
                        // rate change 2 overlaps the end of rate change 1 (15 to 20 March)
                        {QStringLiteral("rateChange1From"), QStringLiteral("2021/03/10")},
                        {QStringLiteral("rateChange1To"), QStringLiteral("2021/03/20")},
                        {QStringLiteral("rateChange2From"), QStringLiteral("2021/03/15")},
                        {QStringLiteral("rateChange2To"), QStringLiteral("2021/03/31")}};

struct IntervalCase {
    const char* name;
    const char* day;
    int n;
    FixtureReading reading;
    // expected
    const char* band;
    int bandKind;
    double kwh;
    double shoulderKwh;
    double controlledLoad;
    double peakRate, offPeakRate, shoulderRate, controlledLoadRate;
    double solarKwh;
};

FixtureReading reading(const char* band, double kwh, double controlledLoad = 0, double peakPart = 0,
                       double solar = 0) {
    FixtureReading r;
    r.band = QString::fromLatin1(band);
    r.kwh = kwh;
    r.controlledLoad = controlledLoad;
    r.peakPart = peakPart;
    r.solar = solar;
    return r;
}

const IntervalCase intervalCases[] = {
    // An off-peak reading with controlled load is priced as peak, its controlled load at its own rate.
    {"OffPeakWithControlledLoad", "2021/03/05", 2, reading("OFFPEAK", 0.5, 1.0), "OFFPEAK", 0, 0.5, 0, 1.0, 0,
     0.30, 0, 0.08, 0},
    // Controlled load alone becomes a controlled-load interval.
    {"ControlledLoadOnly", "2021/03/05", 3, reading("OFFPEAK", 0.0, 1.2), "CONTROLLED", 3, 0, 0, 1.2, 0, 0, 0,
     0.08, 0},
    // A peak part is controlled load recorded with the peak reading: 0.3 + 0.2 - 0.4.
    {"PeakPart", "2021/03/05", 4, reading("PEAK", 0.4, 0.2, 0.3), "PEAK", 0, 0.4, 0, 0.1, 0.30, 0, 0, 0.08,
     0},
    // kWh are held to two decimals, solar to three.
    {"Rounding", "2021/03/05", 5, reading("PEAK", 0.1234, 0, 0, 0.1234), "PEAK", 0, 0.12, 0, 0, 0.30, 0, 0, 0,
     0.123},
    {"Shoulder", "2021/03/05", 41, reading("SHOULDER", 0.7), "SHOULDER", 2, 0, 0.7, 0, 0, 0, 0.20, 0, 0},
    {"InRateChange1", "2021/03/12", 20, reading("PEAK", 1.0), "PEAK", 0, 1.0, 0, 0, 0.33, 0, 0, 0, 0},
    {"LastDayOfRateChange1", "2021/03/09", 20, reading("SHOULDER", 1.0), "SHOULDER", 2, 0, 1.0, 0, 0, 0, 0.20,
     0, 0},
    // Inside both rate changes, rate change 2 wins.
    {"InBothRateChanges", "2021/03/17", 20, reading("PEAK", 1.0, 0.5), "PEAK", 0, 1.0, 0, 0.5, 0.40, 0, 0,
     0.10, 0},
    {"InRateChange2", "2021/03/25", 2, reading("OFFPEAK", 0.3), "OFFPEAK", 1, 0.3, 0, 0, 0, 0.12, 0, 0, 0},
};

struct IntervalDb {
    AnalysisFixture db;
    int cycle = 0;
    std::unique_ptr<TReadCycleAnalysis> analysis;
    IntervalDb() {
        const int meter = db.addMeter();
        cycle = db.addCycle(meter, rates);
        db.addReadings(meter, cycle, date("2021/03/01"), date("2021/03/31"), [](const QDate& d, int n) {
            for (const IntervalCase& c : intervalCases)
                if (d == date(c.day) && n == c.n)
                    return c.reading;
            return reading(n >= 15 && n <= 40 ? "PEAK" : "OFFPEAK", 0.2 + n * 0.001);
        });
        analysis = db.analyse(cycle);
    }
};
} // namespace

class Intervals : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = new IntervalDb; }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }
    static IntervalDb* s_db;
};
IntervalDb* Intervals::s_db = nullptr;

TEST_F(Intervals, BandsRatesAndRounding) {
    const TReadingStats& stats = s_db->analysis->stats();
    for (const IntervalCase& c : intervalCases) {
        SCOPED_TRACE(c.name);
        std::vector<TDay> days = MakeCycleDays(stats);
        ASSERT_TRUE(Done(LoadDayIntervals(days, s_db->db.session(), stats, s_db->cycle, date(c.day))));
        const auto day =
            std::find_if(days.begin(), days.end(), [&](const TDay& d) { return d.date == date(c.day); });
        ASSERT_NE(day, days.end());
        ASSERT_EQ(day->intervals.size(), 48u);
        const TInterval& i = day->intervals[size_t(c.n - 1)];
        EXPECT_EQ(i.band, QLatin1String(c.band));
        EXPECT_EQ(i.bandKind, c.bandKind);
        EXPECT_EQ(i.isPeak, c.reading.band == QLatin1String("PEAK"));
        EXPECT_NEAR(i.kwh, c.kwh, 1e-6);
        EXPECT_NEAR(i.shoulderKwh, c.shoulderKwh, 1e-6);
        EXPECT_NEAR(i.controlledLoad, c.controlledLoad, 1e-6);
        EXPECT_EQ(i.peakPart, 0.0);
        EXPECT_NEAR(i.peakRate, c.peakRate, 1e-6);
        EXPECT_NEAR(i.offPeakRate, c.offPeakRate, 1e-6);
        EXPECT_NEAR(i.shoulderRate, c.shoulderRate, 1e-6);
        EXPECT_NEAR(i.controlledLoadRate, c.controlledLoadRate, 1e-6);
        EXPECT_NEAR(i.solarKwh, c.solarKwh, 1e-6);
        EXPECT_NEAR(i.solarRate, 0.13, 1e-6); // the cycle's 0.125 to two decimals
        // Only the loaded day has intervals.
        for (const TDay& d : days) {
            if (d.date != date(c.day)) {
                EXPECT_TRUE(d.intervals.empty());
            }
        }
    }
}

TEST_F(Intervals, TimesInReadingOrder) {
    const TReadingStats& stats = s_db->analysis->stats();
    std::vector<TDay> days = MakeCycleDays(stats);
    ASSERT_EQ(int(days.size()), stats.days);
    ASSERT_TRUE(Done(LoadDayIntervals(days, s_db->db.session(), stats, s_db->cycle, date("2021/03/08"))));
    const std::vector<TInterval>& intervals = days[7].intervals;
    ASSERT_EQ(intervals.size(), 48u);
    const std::map<int, const char*> labels{{1, "12:30 am"}, {2, "1:00 am"},   {24, "12:00 pm"},
                                            {27, "1:30 pm"}, {47, "11:30 pm"}, {48, "12:00 am"}};
    for (const auto& [n, text] : labels)
        EXPECT_EQ(intervals[size_t(n - 1)].timeLabel, QLatin1String(text)) << n;
}

TEST_F(Intervals, DateThatIsNotADayOfTheCycleAddsNothing) {
    const TReadingStats& stats = s_db->analysis->stats();
    std::vector<TDay> days = MakeCycleDays(stats);
    EXPECT_TRUE(Done(LoadDayIntervals(days, s_db->db.session(), stats, s_db->cycle, date("2021/04/05"))));
    // A day kept by the caller but left out of the list is not filled either.
    days.erase(days.begin() + 3);
    EXPECT_TRUE(Done(LoadDayIntervals(days, s_db->db.session(), stats, s_db->cycle, date("2021/03/04"))));
    for (const TDay& d : days)
        EXPECT_TRUE(d.intervals.empty()) << d.date.toString().toStdString();
}

// Loading the whole cycle at once gives exactly what loading day by day gives.
TEST_F(Intervals, WholeCycleEqualsDayByDay) {
    const TReadingStats& stats = s_db->analysis->stats();
    std::vector<TDay> byDay = MakeCycleDays(stats);
    TDayIntervalLoader loader(s_db->db.session(), s_db->cycle);
    for (const TDay& d : MakeCycleDays(stats))
        ASSERT_TRUE(Done(loader.load(byDay, stats, d.date)));
    std::vector<TDay> all = MakeCycleDays(stats);
    ASSERT_TRUE(Done(LoadAllDayIntervals(all, s_db->db.session(), stats, s_db->cycle)));
    ASSERT_EQ(all.size(), byDay.size());
    for (size_t d = 0; d < all.size(); ++d) {
        ASSERT_EQ(all[d].intervals.size(), 48u);
        ASSERT_EQ(all[d].intervals.size(), byDay[d].intervals.size());
        for (size_t i = 0; i < all[d].intervals.size(); ++i) {
            const TInterval& a = all[d].intervals[i];
            const TInterval& b = byDay[d].intervals[i];
            EXPECT_TRUE(a.timeLabel == b.timeLabel && a.band == b.band && a.bandKind == b.bandKind &&
                        a.kwh == b.kwh && a.shoulderKwh == b.shoulderKwh &&
                        a.controlledLoad == b.controlledLoad && a.peakRate == b.peakRate &&
                        a.offPeakRate == b.offPeakRate && a.shoulderRate == b.shoulderRate &&
                        a.controlledLoadRate == b.controlledLoadRate && a.solarKwh == b.solarKwh &&
                        a.solarRate == b.solarRate)
                << "day " << d << " interval " << i;
        }
    }
}

TEST(PeriodRate, RateChangeTwoWinsAndBoundsAreInclusive) {
    TReadingStats s;
    s.peakRate = {0.30, 0.33, 0.40};
    s.controlledLoadRate = {0.08, 0.09, 0.10};
    s.rate1From = date("2021/03/10");
    s.rate1To = date("2021/03/20");
    s.rate2From = date("2021/03/15");
    s.rate2To = date("2021/03/31");
    struct Case {
        const char* day;
        int kind;
        double rate;
    };
    for (const Case& c : {Case{"2021/03/09", kindPeak, 0.30}, Case{"2021/03/10", kindPeak, 0.33},
                          Case{"2021/03/14", kindPeak, 0.33}, Case{"2021/03/15", kindPeak, 0.40},
                          Case{"2021/03/31", kindControlled, 0.10}, Case{"2021/04/01", kindControlled, 0.08},
                          Case{"2021/03/12", 7, 0.0}})
        EXPECT_DOUBLE_EQ(PeriodRate(s, QString::fromLatin1(c.day), c.kind), c.rate)
            << c.day << " kind " << c.kind;
    // A rate change without its To date lasts from its From date on.
    TReadingStats open = s;
    open.rate2From = QDate();
    open.rate1To = QDate();
    EXPECT_DOUBLE_EQ(PeriodRate(open, QStringLiteral("2021/03/09"), kindPeak), 0.30);
    EXPECT_DOUBLE_EQ(PeriodRate(open, QStringLiteral("2021/06/30"), kindPeak), 0.33);
    // Without rate changes every day takes the base rate.
    TReadingStats base;
    base.peakRate = {0.30, 0.33, 0.40};
    EXPECT_DOUBLE_EQ(PeriodRate(base, QStringLiteral("2021/03/12"), kindPeak), 0.30);
}

// The intervals round without formatting; the result must be what the number format shows.
TEST(PeriodRate, IntervalRoundingEqualsTheShownFigure) {
    for (double v : {0.1234, 0.125, 0.135, 2.675, 1.005, 0.0049999, 0.005, -0.125, -2.675, 123.4567, 0.0})
        for (int decimals : {2, 3}) {
            const QString pattern = QStringLiteral("###0.") + QString(decimals, QLatin1Char('0'));
            EXPECT_DOUBLE_EQ(RoundedAsShown(v, decimals), ShownValue(v, pattern)) << v << " to " << decimals;
        }
}
