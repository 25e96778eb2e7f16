// The figures the charts draw, computed from a cycle's readings and rates on the real driver: every
// point of a day adds up to the readings priced at the day's rates, the weather of a day keeps the
// bureau's blanks, the month and day lists follow the calendar, notes come back as typed and the
// year map puts each reading in its day and half hour.
#include "charts/ChartData.h"
#include "charts/YearMap.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/ResultAssertions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
const QDate cycleFrom(2023, 5, 3);
const QDate cycleTo(2023, 6, 2);  // the bill's To date: readings 3 May to 1 June
const QDate change1(2023, 5, 15); // rate change 1: 15 to 24 May
const QDate change2(2023, 5, 25); // rate change 2: 25 May on

// Peak in the afternoon, shoulder before it, off peak otherwise; controlled load at night (also
// with some general use), solar at midday.
FixtureReading reading(const QDate& day, int n) {
    FixtureReading r;
    r.band = n >= 29 && n <= 40   ? QStringLiteral("PEAK")
             : n >= 15 && n <= 28 ? QStringLiteral("SHOULDER")
                                  : QStringLiteral("OFFPEAK");
    r.kwh = 0.05 + ((day.day() * 7 + n * 3) % 23) / 20.0;
    if (n <= 6)
        r.controlledLoad = 0.8 + n / 10.0;
    if (n == 3)
        r.kwh = 0; // controlled load only
    if (n >= 20 && n <= 30)
        r.solar = ((day.day() + n) % 7) / 4.0;
    return r;
}

struct Rates {
    double peak, shoulder, offPeak, controlled, meter;
};
const Rates base{0.30, 0.22, 0.15, 0.12, 1.00};
const Rates rate1{0.33, 0.24, 0.16, 0.13, 1.10};
const Rates rate2{0.36, 0.26, 0.17, 0.14, 1.20};

class ChartData : public ::testing::Test {
protected:
    void SetUp() override {
        meter = fx.addMeter({{QStringLiteral("solarGeneration"), 1}});
        cycle = fx.addCycle(meter, {{QStringLiteral("dateFrom"), DateText(cycleFrom)},
                                    {QStringLiteral("dateTo"), DateText(cycleTo)},
                                    {QStringLiteral("billTotal"), 300.0},
                                    {QStringLiteral("rateChange1From"), DateText(change1)},
                                    {QStringLiteral("rateChange1To"), DateText(change2.addDays(-1))},
                                    {QStringLiteral("rateChange2From"), DateText(change2)},
                                    {QStringLiteral("rateChange2To"), DateText(cycleTo)},
                                    {QStringLiteral("peakCharge"), base.peak},
                                    {QStringLiteral("peakRate1"), rate1.peak},
                                    {QStringLiteral("peakRate2"), rate2.peak},
                                    {QStringLiteral("shoulderRate"), base.shoulder},
                                    {QStringLiteral("shoulderRate1"), rate1.shoulder},
                                    {QStringLiteral("shoulderRate2"), rate2.shoulder},
                                    {QStringLiteral("offPeakCharge"), base.offPeak},
                                    {QStringLiteral("offPeakRate1"), rate1.offPeak},
                                    {QStringLiteral("offPeakRate2"), rate2.offPeak},
                                    {QStringLiteral("controlledLoadRate"), base.controlled},
                                    {QStringLiteral("controlledLoadRate1"), rate1.controlled},
                                    {QStringLiteral("controlledLoadRate2"), rate2.controlled},
                                    {QStringLiteral("meterCharge"), base.meter},
                                    {QStringLiteral("meterCharge1"), rate1.meter},
                                    {QStringLiteral("meterCharge2"), rate2.meter},
                                    {QStringLiteral("solarRate"), 0.07}});
        fx.addReadings(meter, cycle, cycleFrom, cycleTo.addDays(-1), reading);
        ASSERT_TRUE(Done(LoadChartCycle(fx.session(), cycle, loaded)));
    }
    static QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

    double sqlSum(const QString& expression, const QDate& day, const QString& condition = QString()) {
        return fx.session()
            .value(QStringLiteral("SELECT SUM(%1) FROM readings WHERE periodId = ? AND pollDate = ?%2")
                       .arg(expression, condition),
                   {cycle, DateText(day)})
            .toDouble();
    }

    AnalysisFixture fx;
    int meter = 0;
    int cycle = 0;
    TChartCycle loaded;
};

double pointValue(const TChartSeries& points, const QString& label) {
    for (const TChartPoint& p : points)
        if (p.label == label)
            return p.value.value_or(NAN);
    ADD_FAILURE() << "no point " << label.toStdString();
    return NAN;
}

QStringList labelsOf(const TChartSeries& points) {
    QStringList labels;
    for (const TChartPoint& p : points)
        labels << p.label;
    return labels;
}
} // namespace

TEST_F(ChartData, EveryChartOfADayAddsUpToItsReadingsAtTheDaysRates) {
    struct Case {
        QDate day;
        Rates rates;
    };
    const Case cases[] = {{QDate(2023, 5, 3), base}, {QDate(2023, 5, 20), rate1}, {QDate(2023, 6, 1), rate2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        const TDay* day = loaded.dayOf(c.day);
        ASSERT_NE(day, nullptr);
        ASSERT_EQ(day->intervals.size(), 48u);
        const TDayDetail d = ShowDayDetail(*day, loaded.config, loaded.stats);

        // kWh of the day from the stored readings (the charts hold kWh to two decimals, solar to three).
        const double peak =
            sqlSum(QStringLiteral("round(kwh, 2)"), c.day, QStringLiteral(" AND periodType = 'PEAK'"));
        const double shoulder =
            sqlSum(QStringLiteral("round(kwh, 2)"), c.day, QStringLiteral(" AND periodType = 'SHOULDER'"));
        const double offPeak =
            sqlSum(QStringLiteral("round(kwh, 2)"), c.day, QStringLiteral(" AND periodType = 'OFFPEAK'"));
        const double controlled = sqlSum(QStringLiteral("round(controlledLoad, 2)"), c.day);
        const double solar = sqlSum(QStringLiteral("round(solarPart, 3)"), c.day);
        EXPECT_NEAR(pointValue(d.dayTotals, QStringLiteral("Peak")), peak, 1e-9);
        EXPECT_NEAR(pointValue(d.dayTotals, QStringLiteral("Shoulder")), shoulder, 1e-9);
        EXPECT_NEAR(pointValue(d.dayTotals, QStringLiteral("Off Peak")), offPeak, 1e-9);
        EXPECT_NEAR(pointValue(d.dayTotals, QStringLiteral("Controlled")), controlled, 1e-9);
        EXPECT_NEAR(pointValue(d.dayTotals, QStringLiteral("Solar")), solar, 1e-9);
        EXPECT_NEAR(pointValue(d.dayTotals, QStringLiteral("Total")), peak + shoulder + offPeak + controlled,
                    1e-9);

        // Costs: each band's kWh at the rate of the day's period.
        const Rates& r = c.rates;
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("@ Peak")), peak * r.peak, 1e-9);
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("@ Shoulder")), shoulder * r.shoulder, 1e-9);
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("@ Off Peak")), offPeak * r.offPeak, 1e-9);
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("@ Controlled")), controlled * r.controlled, 1e-9);
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("Solar")), solar * 0.07, 1e-9);
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("Meter Charge")), r.meter, 1e-9);
        EXPECT_NEAR(pointValue(d.dayCosts, QStringLiteral("Total Day Cost")),
                    r.meter + peak * r.peak + shoulder * r.shoulder + offPeak * r.offPeak +
                        controlled * r.controlled - solar * 0.07,
                    1e-9);

        // Poll time: one point per half hour in every series, each band in its own series.
        for (const TChartSeries& s : d.pollTime)
            ASSERT_EQ(s.size(), 48u);
        double seriesPeak = 0, seriesOffPeak = 0, seriesShoulder = 0, seriesControlled = 0;
        for (size_t k = 0; k < 48; ++k) {
            seriesPeak += *d.pollTime[pollPeak][k].value;
            seriesOffPeak += *d.pollTime[pollOffPeak][k].value;
            seriesShoulder += *d.pollTime[pollShoulder][k].value;
            seriesControlled += *d.pollTime[pollControlled][k].value;
            const double used = *d.pollTime[pollPeak][k].value + *d.pollTime[pollOffPeak][k].value +
                                *d.pollTime[pollShoulder][k].value + *d.pollTime[pollControlled][k].value;
            EXPECT_NEAR(*d.pollTime[pollCombined][k].value, used + *d.pollTime[pollSolar][k].value, 1e-9);
            EXPECT_LE(*d.pollTime[pollSolar][k].value, 0.0); // export is drawn below the axis
        }
        EXPECT_NEAR(seriesPeak, peak, 1e-9);
        EXPECT_NEAR(seriesOffPeak, offPeak, 1e-9);
        EXPECT_NEAR(seriesShoulder, shoulder, 1e-9);
        EXPECT_NEAR(seriesControlled, controlled, 1e-9);
        EXPECT_EQ(d.pollTime[pollPeak][28].label, QStringLiteral("2:30 pm"));
        EXPECT_EQ(d.pollTime[pollPeak][47].label, QStringLiteral("12:00 am"));
    }
}

// One rule prices a day, whatever the layout of the rate changes: the charts' day costs of every
// band add up to the analysis's band costs to the cent, and the meter charges of the bill's days
// are each period's rate times its days. The periods of each layout are written out by hand.
struct PeriodRun {
    QDate first, last;
    int period;
};
struct RateLayout {
    const char* name;
    QDate rate1From, rate1To, rate2From, rate2To;
    std::vector<PeriodRun> runs; // the bill's days, 25 July to 5 September 2023
};

TEST(RateOfADay, ChartsAndAnalysisAgreeForEveryLayout) {
    const QDate from(2023, 7, 25), to(2023, 9, 5);
    const RateLayout layouts[] = {
        {"NoChange", {}, {}, {}, {}, {{from, to, 0}}},
        {"OneChangeWithoutToDate",
         QDate(2023, 8, 10),
         {},
         {},
         {},
         {{from, {2023, 8, 9}, 0}, {{2023, 8, 10}, to, 1}}},
        {"TwoChangesInOneMonth",
         QDate(2023, 8, 10),
         QDate(2023, 8, 19),
         QDate(2023, 8, 20),
         to,
         {{from, {2023, 8, 9}, 0}, {{2023, 8, 10}, {2023, 8, 19}, 1}, {{2023, 8, 20}, to, 2}}},
        {"ChangeOnTheFirstDay", from, to, {}, {}, {{from, to, 1}}},
        {"ChangeOnTheLastDay", to, to, {}, {}, {{from, {2023, 9, 4}, 0}, {to, to, 1}}},
        {"AdjacentPeriods",
         QDate(2023, 7, 31),
         QDate(2023, 8, 31),
         QDate(2023, 9, 1),
         to,
         {{from, {2023, 7, 30}, 0}, {{2023, 7, 31}, {2023, 8, 31}, 1}, {{2023, 9, 1}, to, 2}}},
        {"PastTheCycleEnd",
         QDate(2023, 8, 15),
         QDate(2023, 12, 31),
         {},
         {},
         {{from, {2023, 8, 14}, 0}, {{2023, 8, 15}, to, 1}}},
    };
    const Rates rates[3] = {base, rate1, rate2};
    const auto text = [](const QDate& d) {
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
    };
    // kWh to two decimals, as the charts hold them, so that both sides price the same energy.
    const ReadingOfInterval twoDecimals = [](const QDate& day, int n) {
        FixtureReading r = reading(day, n);
        r.kwh = std::round(r.kwh * 100) / 100;
        r.controlledLoad = std::round(r.controlledLoad * 100) / 100;
        return r;
    };
    for (const RateLayout& l : layouts) {
        SCOPED_TRACE(l.name);
        AnalysisFixture fx;
        const int meter = fx.addMeter();
        QVariantMap bill{{QStringLiteral("dateFrom"), text(from)},
                         {QStringLiteral("dateTo"), text(to)},
                         {QStringLiteral("billTotal"), 500.0}};
        const char* names[][5] = {
            {"peakCharge", "shoulderRate", "offPeakCharge", "controlledLoadRate", "meterCharge"},
            {"peakRate1", "shoulderRate1", "offPeakRate1", "controlledLoadRate1", "meterCharge1"},
            {"peakRate2", "shoulderRate2", "offPeakRate2", "controlledLoadRate2", "meterCharge2"}};
        for (int p = 0; p < 3; ++p) {
            const double values[] = {rates[p].peak, rates[p].shoulder, rates[p].offPeak, rates[p].controlled,
                                     rates[p].meter};
            for (int i = 0; i < 5; ++i)
                bill.insert(QString::fromLatin1(names[p][i]), values[i]);
        }
        const std::pair<const char*, QDate> dates[] = {{"rateChange1From", l.rate1From},
                                                       {"rateChange1To", l.rate1To},
                                                       {"rateChange2From", l.rate2From},
                                                       {"rateChange2To", l.rate2To}};
        for (const auto& [name, d] : dates)
            if (d.isValid())
                bill.insert(QString::fromLatin1(name), text(d));
        const int cycle = fx.addCycle(meter, bill);
        fx.addReadings(meter, cycle, from, to, twoDecimals);

        auto analysis = fx.analyse(cycle);
        TChartCycle charts;
        ASSERT_TRUE(Done(LoadChartCycle(fx.session(), cycle, charts)));

        // By hand: every run's days at its period's rates.
        TBandValues expectedCost{};
        double expectedMeter = 0;
        for (const PeriodRun& run : l.runs) {
            const Rates& r = rates[run.period];
            expectedMeter += double(run.first.daysTo(run.last) + 1) * r.meter;
            const auto sum = [&](const std::function<double(const FixtureReading&)>& v) {
                return SumOf(run.first, run.last, twoDecimals, v);
            };
            expectedCost[bandPeak] +=
                sum([](const FixtureReading& f) { return f.band == QLatin1String("PEAK") ? f.kwh : 0.0; }) *
                r.peak;
            expectedCost[bandShoulder] += sum([](const FixtureReading& f) {
                                              return f.band == QLatin1String("SHOULDER") ? f.kwh : 0.0;
                                          }) *
                                          r.shoulder;
            expectedCost[bandOffPeak] += sum([](const FixtureReading& f) {
                                             return f.band == QLatin1String("OFFPEAK") ? f.kwh : 0.0;
                                         }) *
                                         r.offPeak;
            expectedCost[bandControlledLoad] +=
                sum([](const FixtureReading& f) { return f.controlledLoad; }) * r.controlled;
        }

        TBandValues chartCost{};
        double chartMeter = 0;
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            const TDay* day = charts.dayOf(d);
            ASSERT_NE(day, nullptr) << d.toString(Qt::ISODate).toStdString();
            const TDayDetail detail = ShowDayDetail(*day, charts.config, charts.stats);
            chartCost[bandPeak] += detail.peakCost;
            chartCost[bandShoulder] += detail.shoulderCost;
            chartCost[bandOffPeak] += detail.offPeakCost;
            chartCost[bandControlledLoad] += detail.controlledCost;
            chartMeter += detail.meterCharge;
        }
        for (int band = 0; band < bandCount; ++band) {
            EXPECT_NEAR(analysis->stats().bandCost[size_t(band)], expectedCost[size_t(band)], 0.005)
                << "band " << band;
            EXPECT_NEAR(chartCost[size_t(band)], analysis->stats().bandCost[size_t(band)], 0.005)
                << "band " << band;
        }
        EXPECT_NEAR(analysis->billTotals().meterCharges, expectedMeter, 1e-9);
        EXPECT_NEAR(chartMeter, expectedMeter, 1e-9);
    }
}

TEST_F(ChartData, OffPeakUseBesideControlledLoadStaysOffPeak) {
    // Interval 1: off peak kWh with controlled load beside it; interval 3: controlled load only.
    const TDayDetail d = ShowDayDetail(*loaded.dayOf(cycleFrom), loaded.config, loaded.stats);
    const FixtureReading first = reading(cycleFrom, 1);
    EXPECT_NEAR(*d.pollTime[pollOffPeak][0].value, std::round(first.kwh * 100) / 100, 1e-9);
    EXPECT_EQ(*d.pollTime[pollPeak][0].value, 0.0);
    EXPECT_NEAR(*d.pollTime[pollControlled][0].value, 0.9, 1e-9);
    EXPECT_EQ(*d.pollTime[pollOffPeak][2].value, 0.0);
    EXPECT_NEAR(*d.pollTime[pollControlled][2].value, 1.1, 1e-9);
}

TEST_F(ChartData, BandsTheMeterLeavesOutAreNotCharted) {
    TConfig config = loaded.config;
    config.incShoulder = false;
    config.incControlledLoad = false;
    config.solarGeneration = false;
    const TDayDetail d = ShowDayDetail(*loaded.dayOf(cycleFrom), config, loaded.stats);
    EXPECT_EQ(labelsOf(d.dayTotals), (QStringList{"Peak", "Off Peak", "Total"}));
    EXPECT_EQ(labelsOf(d.dayCosts), (QStringList{"@ Peak", "@ Off Peak", "Meter Charge", "Total Day Cost"}));
    EXPECT_EQ(labelsOf(loaded.monthlyBars).first(), QStringLiteral("Peak May"));
}

TEST_F(ChartData, MonthAndDayListsFollowTheCalendar) {
    EXPECT_EQ(loaded.monthNames(), (QStringList{"May", "June"}));
    const TMonthDays may = MonthDays(loaded, 0);
    EXPECT_EQ(may.daysInMonth, 31);
    EXPECT_EQ(may.dayNumbers.size(), 31);
    EXPECT_EQ(may.initialDay, 3);
    const TMonthDays june = MonthDays(loaded, 1);
    EXPECT_EQ(june.dayNumbers, (QList<int>{1})); // readings end on 1 June
    EXPECT_EQ(june.initialDay, 1);
    EXPECT_EQ(MonthDays(loaded, 2).dayNumbers.size(), 0);
    EXPECT_EQ(loaded.title(),
              QStringLiteral("Ohmix - Data Analysis 03/05/2023 to 02/06/2023 for NMI: 6001999999"));
    EXPECT_EQ(loaded.dayOf(QDate(2023, 5, 2)), nullptr);
    EXPECT_EQ(loaded.dayOf(QDate(2023, 6, 2)), nullptr);

    // A cycle across the new year offers the days of the following year's months.
    const int leap = fx.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2023/12/15")},
                                         {QStringLiteral("dateTo"), QStringLiteral("2024/03/10")},
                                         {QStringLiteral("billTotal"), 1.0}});
    fx.addReadings(meter, leap, QDate(2023, 12, 15), QDate(2024, 3, 9), reading);
    TChartCycle crossing;
    ASSERT_TRUE(Done(LoadChartCycle(fx.session(), leap, crossing)));
    ASSERT_EQ(crossing.monthNames(), (QStringList{"December", "January", "February", "March"}));
    const TMonthDays february = MonthDays(crossing, 2);
    EXPECT_EQ(february.year, 2024);
    EXPECT_EQ(february.daysInMonth, 29);
    EXPECT_EQ(february.dayNumbers.size(), 29);
    ASSERT_NE(crossing.dayOf(QDate(2024, 2, 29)), nullptr);
    EXPECT_EQ(MonthDays(crossing, 3).dayNumbers.size(), 9);
}

TEST_F(ChartData, ACycleWithoutReadingsIsRefused) {
    const int empty = fx.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/01/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2024/02/01")}});
    TChartCycle c;
    const TResult r = LoadChartCycle(fx.session(), empty, c);
    EXPECT_EQ(r.kind, MessageKind::Error);
    EXPECT_TRUE(r.text.contains(QStringLiteral("no readings"))) << r.text.toStdString();
    QString title;
    EXPECT_EQ(GraphsTitleOfCycle(fx.session(), 999, title).kind, MessageKind::Error);
}

TEST_F(ChartData, WeatherKeepsTheBureausBlanks) {
    ASSERT_TRUE(fx.session().exec(
        QStringLiteral(
            "INSERT INTO weather (Date, MinC, MaxC, Rainfall, Temp9amC, TempC3pm) VALUES (?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("2023/05/04"), 8.5, 19.25, QVariant(), 11.0, 18.0}));
    TWeather w;
    ASSERT_TRUE(Done(LoadDayWeather(fx.session(), QDate(2023, 5, 4), w)));
    ASSERT_TRUE(w.found);
    EXPECT_EQ(w.minC, 8.5);
    EXPECT_EQ(w.maxC, 19.25);
    EXPECT_FALSE(w.rainfall.has_value());
    const TChartSeries points = WeatherPoints(w);
    ASSERT_EQ(points.size(), 47u);
    struct Place {
        int position;
        const char* label;
        std::optional<double> value;
        const char* colour;
    };
    const Place places[] = {{4, "Min", 8.5, "yellow"},
                            {8, "Max", 19.25, "red"},
                            {18, "09:00am", 11.0, "green"},
                            {30, "3:00pm", 18.0, "maroon"},
                            {40, "Rain", std::nullopt, "teal"}};
    int named = 0;
    for (const TChartPoint& p : points)
        named += p.label.isEmpty() ? 0 : 1;
    EXPECT_EQ(named, 5);
    for (const Place& p : places) {
        const TChartPoint& point = points[size_t(p.position - 1)];
        EXPECT_EQ(point.label, QLatin1String(p.label));
        EXPECT_EQ(point.value, p.value) << p.label;
        EXPECT_EQ(point.colour, QLatin1String(p.colour));
    }

    ASSERT_TRUE(Done(LoadDayWeather(fx.session(), QDate(2023, 5, 5), w)));
    EXPECT_FALSE(w.found);

    // A weather table that cannot be read is told, not shown as a day of zeros.
    ASSERT_TRUE(fx.session().exec(QStringLiteral("DROP TABLE weather")));
    const TResult failed = LoadDayWeather(fx.session(), QDate(2023, 5, 4), w);
    EXPECT_EQ(failed.kind, MessageKind::Error);
    EXPECT_EQ(failed.caption, QStringLiteral("Weather"));
    EXPECT_TRUE(failed.text.contains(QStringLiteral("04/05/2023"))) << failed.text.toStdString();
    EXPECT_FALSE(w.found);
}

TEST_F(ChartData, NotesComeBackExactlyAsTyped) {
    const QStringList notes = {QStringLiteral("Dryer's on; \"quoted\""),
                               QStringLiteral("x'); DROP TABLE readings; --"),
                               QStringLiteral("Ωμέγα – 電気 – ☀\r\nsecond line")};
    const QDate day(2023, 5, 10);
    int k = 0;
    for (const QString& note : notes) {
        ASSERT_TRUE(Done(DayNotes::Save(fx.session(), day, cycle, k, note)));
        QString back;
        bool exists = false;
        ASSERT_TRUE(Done(DayNotes::Load(fx.session(), day, cycle, k, back, &exists)));
        EXPECT_TRUE(exists);
        EXPECT_EQ(back, note);
        ++k;
    }
    // Saving again changes the one row.
    ASSERT_TRUE(Done(DayNotes::Save(fx.session(), day, cycle, 0, QStringLiteral("changed"))));
    EXPECT_EQ(
        fx.session().value(QStringLiteral("SELECT COUNT(*) FROM valueNotes WHERE valueIndex = 0")).toInt(),
        1);
    EXPECT_GT(fx.session().value(QStringLiteral("SELECT COUNT(*) FROM readings")).toInt(), 0);
    QString other;
    bool exists = true;
    ASSERT_TRUE(Done(DayNotes::Load(fx.session(), day.addDays(1), cycle, 0, other, &exists)));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(other.isEmpty());

    EXPECT_EQ(DayNotes::ProposedText(QDate(2023, 5, 10), 1.234, 27),
              QStringLiteral("Wed May 10, 2023\r\n\r\n1.23kWh @ 2:00 pm"));
    EXPECT_EQ(DayNotes::ProposedText(QDate(2023, 5, 10), 0.5, 47),
              QStringLiteral("Wed May 10, 2023\r\n\r\n0.50kWh @ 12:00 am"));
}

TEST(YearMap, HalfHourColumns) {
    struct Case {
        const char* time;
        int column;
    };
    const Case cases[] = {{"0:30", 0},   {"1:00", 1},  {"12:00", 23}, {"23:30", 46}, {"00:00", 47},
                          {"24:00", 47}, {"0:15", -1}, {"x", -1},     {"25:00", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(HalfHourColumn(QLatin1String(c.time)), c.column) << c.time;
    EXPECT_EQ(HalfHourText(0), QStringLiteral("12:00 am - 12:30 am"));
    EXPECT_EQ(HalfHourText(28), QStringLiteral("2:00 pm - 2:30 pm"));
    EXPECT_EQ(HalfHourText(47), QStringLiteral("11:30 pm - 12:00 am"));
}

TEST_F(ChartData, YearMapPutsEveryReadingInItsDayAndHalfHour) {
    TYearMap map;
    ASSERT_TRUE(Done(LoadYearMap(fx.session(), meter, map)));
    EXPECT_EQ(map.firstDay, cycleFrom);
    EXPECT_EQ(map.dayCount, 30);
    EXPECT_EQ(map.readings, 30 * 48);
    EXPECT_TRUE(map.hasExport);
    const QDate day(2023, 5, 20);
    const int row = int(cycleFrom.daysTo(day));
    for (int n : {1, 3, 20, 29, 48}) {
        const FixtureReading r = reading(day, n);
        const size_t at = map.index(row, n - 1);
        EXPECT_NEAR(map.used[at], r.kwh + r.controlledLoad, 1e-5) << n;
        EXPECT_NEAR(map.exported[at], r.solar, 1e-5) << n;
        EXPECT_EQ(BandText(map.bands[at]), r.band) << n;
    }
    EXPECT_GT(map.usedTop, 0.0f);
    const FixtureReading r = reading(day, 29);
    EXPECT_EQ(
        YearMapCellText(map, row, 28, false),
        QStringLiteral("Saturday 20 May 2023, 2:00 pm - 2:30 pm: %1 kWh used, PEAK").arg(r.kwh, 0, 'f', 3));
    EXPECT_TRUE(YearMapCellText(map, row, 28, true).contains(QStringLiteral("kWh exported")));

    TYearMap none;
    ASSERT_TRUE(Done(LoadYearMap(fx.session(), meter + 1, none)));
    EXPECT_EQ(none.dayCount, 0);
}
