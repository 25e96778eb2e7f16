// Pricing half-hours under small plans written for one rule each, with the figures worked by hand.
#include "plans/AustralianStates.h"
#include "plans/PlanPricing.h"
#include "plans/PlanWindows.h"
#include "tests/plans/PlanTestSupport.h"

#include <gtest/gtest.h>

using namespace PlanTest;

namespace {

constexpr double cent = 1e-9;

QDate day(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

double kwhOf(const TPlanCost& cost, const QString& type) {
    for (const TUsageLine& l : cost.usageByWindow)
        if (l.type == type)
            return l.kwh;
    return 0;
}

bool mentions(const QStringList& lines, const QString& fragment) {
    for (const QString& l : lines)
        if (l.contains(fragment))
            return true;
    return false;
}

// Peak 0.40 and off peak 0.10 $/kWh (GST excluded) in the windows given.
QString peakOffPeak(const QString& peakWindows, const QString& offPeakWindows, bool local = false) {
    return (local ? QStringLiteral("\"timeZone\": \"LOCAL\", ") : QString()) +
           AllYear(QStringLiteral("0"),
                   QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
                       TouRate(QStringLiteral("PEAK"), QStringLiteral("0.40"), peakWindows) + ", " +
                       TouRate(QStringLiteral("OFF_PEAK"), QStringLiteral("0.10"), offPeakWindows) + "]");
}

// The window type that prices 1 kWh used in the half-hour starting at `start` (AEST) of `on`.
QString typeAt(const TPlan& plan, const QDate& on, const QString& start, TState state = TState::NSW,
               QStringList* notes = nullptr) {
    THalfHours h = Span(on, on);
    Use(h, on, start, 1.0);
    TPricingOptions o;
    o.state = state;
    const TPlanCost cost = PricePlan(plan, h, o);
    if (notes)
        *notes = cost.notes;
    for (const TUsageLine& l : cost.usageByWindow)
        if (l.kwh > 0)
            return l.type;
    return QStringLiteral("none");
}

} // namespace

TEST(PlanPricing, GstIsAddedToChargesButNotToCreditsAndFeesIncludeIt) {
    // 48 kWh at 0.25 = 12.00 + 10 % = 13.20; supply 2 days at 1.00 = 2.00 + 10 % = 2.20;
    // 10 kWh exported at 0.07 = 0.70 credit without GST; a daily fee of 0.55 incl. GST = 1.10.
    const TPlan plan = Plan(
        AllYear(QStringLiteral("1.00"), SingleRate(QStringLiteral("0.25"))) +
        ", \"solarFeedInTariff\": [{\"displayName\": \"FiT\", \"scheme\": \"OTHER\", \"payerType\": "
        "\"RETAILER\", \"tariffUType\": \"singleTariff\", \"singleTariff\": {\"rates\": [{\"unitPrice\": "
        "\"0.07\"}]}}], \"fees\": [{\"type\": \"MEMBERSHIP\", \"term\": \"DAILY\", \"amount\": \"0.55\"}]");
    THalfHours h = Span(day("2024-01-01"), day("2024-01-02"));
    UseEvenly(h, 0.5);
    Use(h, day("2024-01-01"), QStringLiteral("12:00"), 0, 0, 10.0);
    const TPlanCost c = PricePlan(plan, h, {});
    EXPECT_NEAR(c.usage, 13.20, cent);
    EXPECT_NEAR(c.supply, 2.20, cent);
    EXPECT_NEAR(c.feedIn, -0.70, cent);
    EXPECT_NEAR(c.fees, 1.10, cent);
    EXPECT_NEAR(c.total, 15.80, cent);
    EXPECT_NEAR(c.gst, 1.20 + 0.20 + 0.10, cent);
    EXPECT_NEAR(kwhOf(c, QStringLiteral("SINGLE_RATE")), 48.0, cent);
    EXPECT_TRUE(c.unpriced.isEmpty()) << c.unpriced.join(" | ").toStdString();
}

TEST(PlanPricing, AHalfHourBelongsToTheWindowItStartsIn) {
    const QString evening = Window(weekdays, QStringLiteral("15:00"), QStringLiteral("20:59"));
    const QString rest = Window(weekdays, QStringLiteral("21:00"), QStringLiteral("14:59")) + ", " +
                         Window(QStringLiteral("SAT,SUN"), QStringLiteral("00:00"), QStringLiteral("23:59"));
    const TPlan lastMinute = Plan(peakOffPeak(evening, rest));
    const TPlan wrapping =
        Plan(peakOffPeak(Window(everyDay, QStringLiteral("07:00"), QStringLiteral("21:59")),
                         Window(everyDay, QStringLiteral("22:00"), QStringLiteral("06:59"))));
    const TPlan wholeDay = Plan(peakOffPeak(
        Window(QStringLiteral("SAT"), QStringLiteral("00:00"), QStringLiteral("00:00")),
        Window(QStringLiteral("MON,TUE,WED,THU,FRI,SUN"), QStringLiteral("00:00"), QStringLiteral("00:00"))));
    // "21:00" as the last minute: the half-hour starting 21:00 is still in the window.
    const TPlan onTheHour =
        Plan(peakOffPeak(Window(everyDay, QStringLiteral("15:00"), QStringLiteral("21:00")),
                         Window(everyDay, QStringLiteral("21:30"), QStringLiteral("14:59"))));
    const TPlan offGrid =
        Plan(peakOffPeak(Window(everyDay, QStringLiteral("14:15"), QStringLiteral("20:59")),
                         Window(everyDay, QStringLiteral("21:00"), QStringLiteral("14:14"))));
    struct Case {
        const TPlan* plan;
        const char* date;
        const char* start;
        const char* type;
    };
    const Case cases[] = {
        {&lastMinute, "2024-01-03", "20:30", "PEAK"},     // "20:59" is the window's last minute
        {&lastMinute, "2024-01-03", "21:00", "OFF_PEAK"}, // ... so it ends at 21:00
        {&lastMinute, "2024-01-03", "15:00", "PEAK"},
        {&lastMinute, "2024-01-03", "14:30", "OFF_PEAK"}, // 21:00 to 14:59 wraps past midnight
        {&lastMinute, "2024-01-06", "16:00", "OFF_PEAK"}, // Saturday
        {&lastMinute, "2024-01-07", "16:00", "OFF_PEAK"}, // Sunday
        {&lastMinute, "2024-01-08", "16:00", "PEAK"},     // Monday
        {&wrapping, "2024-01-03", "23:30", "OFF_PEAK"},
        {&wrapping, "2024-01-03", "00:00", "OFF_PEAK"},
        {&wrapping, "2024-01-03", "06:30", "OFF_PEAK"},
        {&wrapping, "2024-01-03", "07:00", "PEAK"},
        {&wholeDay, "2024-01-06", "13:00", "PEAK"}, // "00:00" to "00:00" is the whole day
        {&wholeDay, "2024-01-06", "23:30", "PEAK"},
        {&wholeDay, "2024-01-07", "00:00", "OFF_PEAK"},
        {&onTheHour, "2024-01-03", "21:00", "PEAK"},
        {&onTheHour, "2024-01-03", "21:30", "OFF_PEAK"},
        {&offGrid, "2024-01-03", "14:00", "OFF_PEAK"}, // starts before 14:15
        {&offGrid, "2024-01-03", "14:30", "PEAK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeAt(*c.plan, day(c.date), QString::fromLatin1(c.start)), QString::fromLatin1(c.type))
            << c.date << " " << c.start;
    // The price of the window: 1 kWh at 0.40 + 10 %.
    THalfHours h = Span(day("2024-01-03"), day("2024-01-03"));
    Use(h, day("2024-01-03"), QStringLiteral("20:30"), 1.0);
    EXPECT_NEAR(PricePlan(lastMinute, h, {}).usage, 0.44, cent);
}

TEST(PlanPricing, PublicHolidaysOfTheHouseholdsStatePriceByTheirOwnWindows) {
    const TPlan plan =
        Plan(peakOffPeak(Window(weekdays, QStringLiteral("07:00"), QStringLiteral("22:59")),
                         Window(weekdays, QStringLiteral("23:00"), QStringLiteral("06:59")) + ", " +
                             Window(QStringLiteral("SAT,SUN,PUBLIC_HOLIDAYS"), QStringLiteral("00:00"),
                                    QStringLiteral("00:00"))));
    struct Case {
        TState state;
        const char* date;
        const char* start;
        const char* type;
    };
    const Case cases[] = {
        {TState::NSW, "2024-01-26", "12:00", "OFF_PEAK"}, // Australia Day, a Friday
        {TState::NSW, "2024-01-25", "12:00", "PEAK"},
        {TState::VIC, "2024-03-11", "12:00", "OFF_PEAK"}, // Labour Day in Victoria
        {TState::NSW, "2024-03-11", "12:00", "PEAK"},     // ... not in NSW
        {TState::NSW, "2023-01-02", "12:00", "OFF_PEAK"}, // the Monday for New Year's Day on a Sunday
        {TState::QLD, "2024-12-24", "17:30", "PEAK"},     // Christmas Eve in QLD from 18:00
        {TState::QLD, "2024-12-24", "18:00", "OFF_PEAK"},
        {TState::SA, "2024-12-24", "18:00", "PEAK"}, // SA from 19:00 local: 18:30 AEST in summer
        {TState::SA, "2024-12-24", "18:30", "OFF_PEAK"},
        {TState::WA, "2024-09-23", "12:00", "OFF_PEAK"}, // King's Birthday in WA
        {TState::WA, "2024-06-10", "12:00", "PEAK"},
        {TState::NSW, "2024-06-10", "12:00", "OFF_PEAK"},
        {TState::VIC, "2025-09-26", "12:00", "OFF_PEAK"}, // Friday before the AFL Grand Final
        {TState::TAS, "2025-04-22", "12:00", "PEAK"},     // Easter Tuesday is not a statewide holiday
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeAt(plan, day(c.date), QString::fromLatin1(c.start), c.state),
                  QString::fromLatin1(c.type))
            << StateCode(c.state).toStdString() << " " << c.date << " " << c.start;

    // Without a state, or in a year the program does not carry, a holiday is its weekday; said so.
    QStringList notes;
    EXPECT_EQ(typeAt(plan, day("2024-01-26"), QStringLiteral("12:00"), TState::unknown, &notes),
              QStringLiteral("PEAK"));
    EXPECT_TRUE(mentions(notes, QStringLiteral("state is not set"))) << notes.join(" | ").toStdString();
    EXPECT_EQ(typeAt(plan, day("2026-01-26"), QStringLiteral("12:00"), TState::NSW, &notes),
              QStringLiteral("PEAK"));
    EXPECT_TRUE(mentions(notes, QStringLiteral("public holidays of 2026 are not known")))
        << notes.join(" | ").toStdString();
}

TEST(PlanPricing, LocalTimeFollowsTheStatesOffsetAndDaylightSaving) {
    // Peak 15:00-20:59 local time every day; the half-hours are AEST.
    const TPlan local =
        Plan(peakOffPeak(Window(everyDay, QStringLiteral("15:00"), QStringLiteral("20:59")),
                         Window(everyDay, QStringLiteral("21:00"), QStringLiteral("14:59")), true));
    const TPlan aest = Plan(peakOffPeak(Window(everyDay, QStringLiteral("15:00"), QStringLiteral("20:59")),
                                        Window(everyDay, QStringLiteral("21:00"), QStringLiteral("14:59"))));
    struct Case {
        const TPlan* plan;
        TState state;
        const char* date;
        const char* start; // AEST
        const char* type;
    };
    const Case cases[] = {
        {&local, TState::NSW, "2024-01-10", "14:00", "PEAK"},     // daylight saving: 15:00 local
        {&local, TState::NSW, "2024-01-10", "20:00", "OFF_PEAK"}, // 21:00 local
        {&local, TState::NSW, "2024-07-10", "14:00", "OFF_PEAK"}, // winter: AEST is local
        {&local, TState::NSW, "2024-07-10", "15:00", "PEAK"},
        {&local, TState::QLD, "2024-01-10", "14:00", "OFF_PEAK"}, // no daylight saving
        {&local, TState::QLD, "2024-01-10", "20:30", "PEAK"},
        {&local, TState::VIC, "2024-01-10", "14:00", "PEAK"},
        {&local, TState::TAS, "2024-01-10", "14:00", "PEAK"},
        {&local, TState::ACT, "2024-01-10", "14:00", "PEAK"},
        {&local, TState::SA, "2024-01-10", "14:00", "OFF_PEAK"}, // 14:30 local (AEST + 0:30 in summer)
        {&local, TState::SA, "2024-01-10", "14:30", "PEAK"},
        {&local, TState::SA, "2024-07-10", "15:00", "OFF_PEAK"}, // 14:30 local (AEST - 0:30 in winter)
        {&local, TState::SA, "2024-07-10", "15:30", "PEAK"},
        {&local, TState::NT, "2024-01-10", "15:00", "OFF_PEAK"}, // 14:30 local all year
        {&local, TState::WA, "2024-01-10", "17:00", "PEAK"},     // 15:00 local, AEST - 2:00
        {&local, TState::WA, "2024-01-10", "16:30", "OFF_PEAK"},
        {&aest, TState::NSW, "2024-01-10", "14:00", "OFF_PEAK"}, // an AEST plan is not moved
    };
    for (const Case& c : cases)
        EXPECT_EQ(typeAt(*c.plan, day(c.date), QString::fromLatin1(c.start), c.state),
                  QString::fromLatin1(c.type))
            << StateCode(c.state).toStdString() << " " << c.date << " " << c.start;

    // Daylight saving starts at 2:00 standard time on the first Sunday of October and ends at 2:00
    // standard time (3:00 daylight time) on the first Sunday of April.
    EXPECT_EQ(LocalOffsetMinutes(TState::NSW, day("2024-10-06"), 90), 0);
    EXPECT_EQ(LocalOffsetMinutes(TState::NSW, day("2024-10-06"), 120), 60);
    EXPECT_EQ(LocalOffsetMinutes(TState::VIC, day("2023-10-01"), 120), 60);
    EXPECT_EQ(LocalOffsetMinutes(TState::NSW, day("2024-04-07"), 90), 60);
    EXPECT_EQ(LocalOffsetMinutes(TState::NSW, day("2024-04-07"), 120), 0);
    EXPECT_EQ(LocalOffsetMinutes(TState::SA, day("2024-10-06"), 120), -30); // 1:30 in Adelaide
    EXPECT_EQ(LocalOffsetMinutes(TState::SA, day("2024-10-06"), 150), 30);
    EXPECT_EQ(LocalOffsetMinutes(TState::QLD, day("2024-01-10"), 600), 0);

    // Without a state a local plan is read as AEST, and said so.
    QStringList notes;
    EXPECT_EQ(typeAt(local, day("2024-01-10"), QStringLiteral("14:00"), TState::unknown, &notes),
              QStringLiteral("OFF_PEAK"));
    EXPECT_TRUE(mentions(notes, QStringLiteral("taken as AEST"))) << notes.join(" | ").toStdString();
}

TEST(PlanPricing, WindowsAndSeasonsThatLeaveGapsOrOverlapAreReportedAndTheGapsLeftUnpriced) {
    const TPlan windows = Plan(AllYear(
        QStringLiteral("0"),
        QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
            TouRate(QStringLiteral("PEAK"), QStringLiteral("0.40"),
                    Window(weekdays, QStringLiteral("15:00"), QStringLiteral("20:59"))) +
            ", " +
            TouRate(QStringLiteral("SHOULDER"), QStringLiteral("0.25"),
                    Window(weekdays, QStringLiteral("14:00"), QStringLiteral("16:59"))) +
            ", " +
            TouRate(QStringLiteral("OFF_PEAK"), QStringLiteral("0.10"),
                    Window(weekdays, QStringLiteral("21:00"), QStringLiteral("13:59")) + ", " +
                        Window(QStringLiteral("SAT,SUN"), QStringLiteral("07:00"), QStringLiteral("23:59"))) +
            "]"));
    const QString period = QStringLiteral("data.electricityContract.tariffPeriod[0] (\"All year\"): ");
    EXPECT_EQ(PlanProblems(windows),
              QStringList({period + QStringLiteral(
                                        "MON, TUE, WED, THU, FRI 15:00-16:59: in 2 windows (PEAK, SHOULDER)"),
                           period + QStringLiteral("SAT, SUN 00:00-06:59: in no window")}));

    THalfHours h = Span(day("2024-01-03"), day("2024-01-06"));
    Use(h, day("2024-01-03"), QStringLiteral("15:30"), 1.0); // both windows: the first listed (PEAK)
    Use(h, day("2024-01-06"), QStringLiteral("03:00"), 2.0); // no window
    const TPlanCost c = PricePlan(windows, h, {});
    EXPECT_NEAR(c.usage, 0.44, cent);
    EXPECT_NEAR(c.kwhUnpriced, 2.0, cent);
    EXPECT_EQ(c.unpriced,
              QStringList({QStringLiteral("2.000 kWh used in no usage window of "
                                          "data.electricityContract.tariffPeriod[0] (\"All year\")")}));

    // Seasons: a gap in the winter, and two seasons over June.
    const QString gapSeasons =
        QStringLiteral("\"tariffPeriod\": [{\"displayName\": \"A\", \"startDate\": \"01-01\", \"endDate\": "
                       "\"05-31\", %1}, "
                       "{\"displayName\": \"B\", \"startDate\": \"09-01\", \"endDate\": \"12-31\", %1}]")
            .arg(SingleRate(QStringLiteral("0.20")));
    const TPlan gap = Plan(gapSeasons);
    EXPECT_EQ(SeasonProblems(gap),
              QStringList({QStringLiteral("06-01 to 08-31: no tariff period with usage rates")}));
    THalfHours winter = Span(day("2024-07-01"), day("2024-07-01"));
    Use(winter, day("2024-07-01"), QStringLiteral("12:00"), 3.0);
    const TPlanCost w = PricePlan(gap, winter, {});
    EXPECT_NEAR(w.usage, 0.0, cent);
    EXPECT_TRUE(mentions(w.unpriced, QStringLiteral("3.000 kWh used on days no tariff period covers")))
        << w.unpriced.join(" | ").toStdString();

    const TPlan overlap = Plan(QString(gapSeasons)
                                   .replace(QStringLiteral("\"05-31\""), QStringLiteral("\"06-30\""))
                                   .replace(QStringLiteral("\"09-01\""), QStringLiteral("\"06-01\"")));
    EXPECT_EQ(SeasonProblems(overlap),
              QStringList({QStringLiteral("06-01 to 06-30: usage rates of tariffPeriod[0] \"A\" "
                                          "and tariffPeriod[1] \"B\" overlap")}));
}

TEST(PlanPricing, SteppedRatesCountTheirVolumesPerPeriodProratedForPartPeriods) {
    const auto stepped = [](const QString& period, const QString& steps) {
        return Plan(
            AllYear(QStringLiteral("0"),
                    QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": {\"displayName\": "
                                   "\"Anytime\", \"period\": \"%1\", \"rates\": [%2]}")
                        .arg(period, steps)));
    };
    const QString twoSteps100 =
        QStringLiteral("{\"unitPrice\": \"0.20\", \"volume\": 100}, {\"unitPrice\": \"0.30\"}");
    struct Case {
        const char* what;
        TPlan plan;
        QDate first, last;
        std::vector<std::pair<QDate, double>> use; // kWh at noon
        double usageExGst;
        bool prorated;
    };
    const Case cases[] = {
        // Per day: 12 kWh = 10 at 0.20 + 2 at 0.30 = 2.60; the next day starts again: 8 at 0.20.
        {"P1D",
         stepped(QStringLiteral("P1D"),
                 QStringLiteral("{\"unitPrice\": \"0.20\", \"volume\": 10}, {\"unitPrice\": \"0.30\"}")),
         day("2024-01-03"),
         day("2024-01-04"),
         {{day("2024-01-03"), 12.0}, {day("2024-01-04"), 8.0}},
         2.60 + 1.60,
         false},
        // Three steps in a day: 5 at 0.10 + 5 at 0.20 + 2 at 0.30 = 2.10.
        {"P1D three steps",
         stepped(QStringLiteral("P1D"),
                 QStringLiteral("{\"unitPrice\": \"0.10\", \"volume\": 5}, {\"unitPrice\": \"0.20\", "
                                "\"volume\": 5}, {\"unitPrice\": \"0.30\"}")),
         day("2024-01-03"),
         day("2024-01-03"),
         {{day("2024-01-03"), 12.0}},
         2.10,
         false},
        // Per month, 17 days of January in the span: 100 kWh * 17/31 = 54.839 at 0.20, the rest of
        // 60 kWh at 0.30.
        {"P1M part month",
         stepped(QStringLiteral("P1M"), twoSteps100),
         day("2024-01-15"),
         day("2024-01-31"),
         {{day("2024-01-20"), 60.0}},
         100.0 * 17 / 31 * 0.20 + (60.0 - 100.0 * 17 / 31) * 0.30,
         true},
        // A whole month is not prorated: 100 at 0.20 + 20 at 0.30; February starts again.
        {"P1M whole months",
         stepped(QStringLiteral("P1M"), twoSteps100),
         day("2024-01-01"),
         day("2024-02-29"),
         {{day("2024-01-10"), 120.0}, {day("2024-02-10"), 50.0}},
         100 * 0.20 + 20 * 0.30 + 50 * 0.20,
         false},
        // Per year (also when the period is not given), 10 days of 366: 1000 * 10/366 = 27.322 at 0.20.
        {"P1Y",
         Plan(AllYear(
             QStringLiteral("0"),
             QStringLiteral(
                 "\"rateBlockUType\": \"singleRate\", \"singleRate\": {\"displayName\": \"Anytime\", "
                 "\"rates\": [{\"unitPrice\": \"0.20\", \"volume\": 1000}, {\"unitPrice\": \"0.30\"}]}"))),
         day("2024-03-01"),
         day("2024-03-10"),
         {{day("2024-03-05"), 30.0}},
         1000.0 * 10 / 366 * 0.20 + (30.0 - 1000.0 * 10 / 366) * 0.30,
         true},
    };
    for (const Case& c : cases) {
        THalfHours h = Span(c.first, c.last);
        for (const auto& [d, kwh] : c.use)
            Use(h, d, QStringLiteral("12:00"), kwh);
        const TPlanCost cost = PricePlan(c.plan, h, {});
        EXPECT_NEAR(cost.usage, c.usageExGst * 1.1, cent) << c.what;
        EXPECT_EQ(mentions(cost.notes, QStringLiteral("prorated")), c.prorated) << c.what;
    }
}

TEST(PlanPricing, DemandIsTheHighestHalfHourInItsWindowPerMeasurementPeriodClamped) {
    const auto plan = [](const QString& measured, const QString& clamp) {
        return Plan(
            QStringLiteral(
                "\"tariffPeriod\": [{\"displayName\": \"Usage\", \"startDate\": \"01-01\", \"endDate\": "
                "\"12-31\", "
                "%1}, {\"displayName\": \"Demand\", \"startDate\": \"01-01\", \"endDate\": \"12-31\", "
                "\"rateBlockUType\": \"demandCharges\", \"demandCharges\": [{\"displayName\": \"Evening "
                "demand\", "
                "\"amount\": \"0.50\", \"days\": [\"MON\", \"TUE\", \"WED\", \"THU\", \"FRI\"], "
                "\"startTime\": "
                "\"16:00\", \"endTime\": \"19:59\", %2 \"measurementPeriod\": \"%3\", \"chargePeriod\": "
                "\"DAY\"}]}]")
                .arg(SingleRate(QStringLiteral("0")), clamp, measured));
    };
    // Wednesday: 1.5 kWh at 17:00 is 3 kW (4 kW at noon is outside the window); Thursday 0.8 kWh
    // at 18:00 is 1.6 kW, raised to the minimum of 2 kW.
    THalfHours h = Span(day("2024-01-03"), day("2024-01-04"));
    Use(h, day("2024-01-03"), QStringLiteral("17:00"), 1.5);
    Use(h, day("2024-01-03"), QStringLiteral("12:00"), 2.0);
    Use(h, day("2024-01-04"), QStringLiteral("18:00"), 0.8);
    const QString min2 = QStringLiteral("\"minDemand\": \"2.0\",");
    // Per day: (3 + 2) kW * 0.50 = 2.50; per month: 3 kW on both days = 3.00; at most 2.5 kW: 2.25.
    EXPECT_NEAR(PricePlan(plan(QStringLiteral("DAY"), min2), h, {}).demand, 2.50 * 1.1, cent);
    EXPECT_NEAR(PricePlan(plan(QStringLiteral("MONTH"), min2), h, {}).demand, 3.00 * 1.1, cent);
    EXPECT_NEAR(PricePlan(plan(QStringLiteral("TARIFF_PERIOD"), min2), h, {}).demand, 3.00 * 1.1, cent);
    EXPECT_NEAR(
        PricePlan(plan(QStringLiteral("DAY"), min2 + QStringLiteral(" \"maxDemand\": \"2.5\",")), h, {})
            .demand,
        2.25 * 1.1, cent);
}

TEST(PlanPricing, ControlledLoadIsPricedFromItsOwnKwhWithItsOwnSupply) {
    const QString usage = AllYear(QStringLiteral("0"), SingleRate(QStringLiteral("0.30")));
    const TPlan single =
        Plan(usage + ", \"controlledLoad\": [{\"displayName\": \"Hot water\", \"rateBlockUType\": "
                     "\"singleRate\", \"singleRate\": {\"displayName\": \"CL1\", \"dailySupplyCharge\": "
                     "\"0.30\", \"rates\": [{\"unitPrice\": \"0.14\"}]}}]");
    const TPlan windowed = Plan(
        usage +
        ", \"controlledLoad\": [{\"displayName\": \"Off-peak hot water\", \"rateBlockUType\": "
        "\"timeOfUseRates\", \"timeOfUseRates\": [{\"displayName\": \"Night\", \"type\": \"OFF_PEAK\", "
        "\"rates\": [{\"unitPrice\": \"0.12\"}], \"timeOfUse\": [{\"startTime\": \"22:00\", \"endTime\": "
        "\"06:59\"}]}]}]");
    const TPlan none = Plan(usage);
    THalfHours h = Span(day("2024-01-03"), day("2024-01-04"));
    Use(h, day("2024-01-03"), QStringLiteral("02:00"), 0, 4.0);
    // 4 kWh at 0.14 = 0.56 + 2 days of 0.30 = 0.60; 1.16 + 10 %.
    const TPlanCost s = PricePlan(single, h, {});
    EXPECT_NEAR(s.controlledLoad, 1.16 * 1.1, cent);
    EXPECT_NEAR(s.usage, 0.0, cent);
    EXPECT_NEAR(PricePlan(windowed, h, {}).controlledLoad, 4 * 0.12 * 1.1, cent);

    Use(h, day("2024-01-03"), QStringLiteral("12:00"), 0, 1.0); // outside the night window
    const TPlanCost w = PricePlan(windowed, h, {});
    EXPECT_NEAR(w.controlledLoad, 4 * 0.12 * 1.1, cent);
    EXPECT_TRUE(mentions(w.unpriced, QStringLiteral("1.000 kWh of controlled load outside the windows")))
        << w.unpriced.join(" | ").toStdString();
    const TPlanCost n = PricePlan(none, h, {});
    EXPECT_NEAR(n.controlledLoad, 0.0, cent);
    EXPECT_EQ(
        n.unpriced,
        QStringList({QStringLiteral("5.000 kWh of controlled load: the plan has no controlled-load rate")}));
}

TEST(PlanPricing, FeedInCreditsExportsByTimeAndSchemeWithoutGst) {
    const QString usage = AllYear(QStringLiteral("0"), SingleRate(QStringLiteral("0.30")));
    const TPlan varying = Plan(
        usage +
        ", \"solarFeedInTariff\": [{\"displayName\": \"Time varying\", \"scheme\": \"OTHER\", \"payerType\": "
        "\"RETAILER\", \"tariffUType\": \"timeVaryingTariffs\", \"timeVaryingTariffs\": [{\"displayName\": "
        "\"Evening\", \"type\": \"PEAK\", \"rates\": [{\"unitPrice\": \"0.10\"}], \"timeVariations\": [" +
        Window(everyDay, QStringLiteral("15:00"), QStringLiteral("20:59")) +
        "]}, {\"displayName\": \"Day\", \"type\": \"OFF_PEAK\", \"rates\": [{\"unitPrice\": \"0.02\"}], "
        "\"timeVariations\": [" +
        Window(everyDay, QStringLiteral("10:00"), QStringLiteral("14:59")) + "]}]}]");
    THalfHours h = Span(day("2024-01-03"), day("2024-01-03"));
    Use(h, day("2024-01-03"), QStringLiteral("12:00"), 0, 0, 2.0);
    Use(h, day("2024-01-03"), QStringLiteral("16:00"), 0, 0, 1.0);
    Use(h, day("2024-01-03"), QStringLiteral("08:00"), 0, 0, 1.0); // in no time variation: nothing
    const TPlanCost v = PricePlan(varying, h, {});
    EXPECT_NEAR(v.feedIn, -(2 * 0.02 + 1 * 0.10), cent);
    EXPECT_NEAR(v.gst, 0.0, cent);
    EXPECT_TRUE(mentions(v.notes, QStringLiteral("1.000 kWh exported outside")))
        << v.notes.join(" | ").toStdString();

    // A premium scheme paid by the government adds to the retailer's tariff, only for a household in it.
    const TPlan premium = Plan(
        usage +
        ", \"solarFeedInTariff\": [{\"displayName\": \"Premium\", \"scheme\": \"PREMIUM\", \"payerType\": "
        "\"GOVERNMENT\", \"tariffUType\": \"singleTariff\", \"singleTariff\": {\"rates\": [{\"unitPrice\": "
        "\"0.44\"}]}}, {\"displayName\": \"Retailer\", \"scheme\": \"OTHER\", \"payerType\": \"RETAILER\", "
        "\"tariffUType\": \"singleTariff\", \"singleTariff\": {\"rates\": [{\"unitPrice\": \"0.05\"}]}}]");
    TPricingOptions inScheme;
    inScheme.premiumFeedIn = true;
    EXPECT_NEAR(PricePlan(premium, h, {}).feedIn, -4 * 0.05, cent);
    EXPECT_NEAR(PricePlan(premium, h, inScheme).feedIn, -4 * (0.44 + 0.05), cent);
}

TEST(PlanPricing, GuaranteedDiscountsApplyAndConditionalOnesOnlyWhenTheConditionsAreMet) {
    // 100 kWh at 0.20 = 20.00, supply 31 days at 1.00 = 31.00; incl. GST 22.00 + 34.10 = 56.10.
    const QString discounts = QStringLiteral(
        ", \"billFrequency\": [\"P1M\"], \"discounts\": ["
        "{\"displayName\": \"Usage discount\", \"type\": \"GUARANTEED\", \"methodUType\": \"percentOfUse\", "
        "\"percentOfUse\": {\"rate\": \"0.10\"}},"
        "{\"displayName\": \"Pay on time\", \"type\": \"CONDITIONAL\", \"category\": \"PAY_ON_TIME\", "
        "\"methodUType\": "
        "\"percentOfBill\", \"percentOfBill\": {\"rate\": \"0.05\"}},"
        "{\"displayName\": \"Bill credit\", \"type\": \"GUARANTEED\", \"methodUType\": \"fixedAmount\", "
        "\"fixedAmount\": "
        "{\"amount\": \"5.50\"}}]");
    const TPlan plan = Plan(AllYear(QStringLiteral("1.00"), SingleRate(QStringLiteral("0.20"))) + discounts);
    THalfHours h = Span(day("2024-01-01"), day("2024-01-31"));
    Use(h, day("2024-01-01"), QStringLiteral("12:00"), 100.0);

    // 10 % of 22.00 and 5.50 for the one monthly bill; paying on time would take 5 % of 56.10.
    const TPlanCost c = PricePlan(plan, h, {});
    EXPECT_NEAR(c.discounts, -(2.20 + 5.50), cent);
    EXPECT_NEAR(c.total, 56.10 - 7.70, cent);
    EXPECT_NEAR(c.gst, 48.40 / 11, cent);
    ASSERT_EQ(c.conditional.size(), 1u);
    EXPECT_EQ(c.conditional[0].condition, QStringLiteral("if you pay on time"));
    EXPECT_NEAR(c.conditional[0].amount, -2.805, cent);
    EXPECT_FALSE(c.conditional[0].applied);

    TPricingOptions meeting;
    meeting.meetConditions = true;
    const TPlanCost m = PricePlan(plan, h, meeting);
    EXPECT_NEAR(m.discounts, -(2.20 + 5.50 + 2.805), cent);
    EXPECT_TRUE(m.conditional[0].applied);

    // A discount that ends in the span counts for its days: 15 of 31.
    const TPlan ending =
        Plan(AllYear(QStringLiteral("1.00"), SingleRate(QStringLiteral("0.20"))) +
             ", \"discounts\": [{\"displayName\": \"Intro\", \"type\": \"GUARANTEED\", \"endDate\": "
             "\"2024-01-15\", \"methodUType\": \"percentOfUse\", \"percentOfUse\": {\"rate\": \"0.10\"}}]");
    EXPECT_NEAR(PricePlan(ending, h, {}).discounts, -2.20 * 15 / 31, cent);
}

TEST(PlanPricing, FeesWithAPeriodArePricedAndEverythingElseIsListed) {
    const TPlan plan = Plan(AllYear(QStringLiteral("0"), SingleRate(QStringLiteral("0.20"))) +
                            ", \"fees\": [{\"type\": \"MEMBERSHIP\", \"term\": \"MONTHLY\", \"amount\": "
                            "\"5.00\"}, {\"type\": \"OTHER\", "
                            "\"term\": \"DAILY\", \"amount\": \"0.10\"}, {\"type\": \"EXIT\", \"term\": "
                            "\"FIXED\", \"amount\": \"50.00\"}, "
                            "{\"type\": \"CC_PROCESSING\", \"term\": \"PERCENT_OF_BILL\", \"rate\": "
                            "\"0.012\"}], \"greenPowerCharges\": "
                            "[{\"displayName\": \"GreenPower 100%\", \"scheme\": \"GREENPOWER\", \"type\": "
                            "\"FIXED_PER_UNIT\", \"tiers\": "
                            "[{\"percentGreen\": \"1\", \"rate\": \"0.05\"}]}], \"incentives\": "
                            "[{\"displayName\": \"Welcome gift\", "
                            "\"description\": \"A gift card\", \"category\": \"GIFT\"}]");
    // 1 January to 31 March 2024: 3 months of 5.00 and 91 days of 0.10.
    const THalfHours h = Span(day("2024-01-01"), day("2024-03-31"));
    const TPlanCost c = PricePlan(plan, h, {});
    EXPECT_NEAR(c.fees, 15.00 + 9.10, cent);
    EXPECT_EQ(
        c.unpriced,
        QStringList(
            {QStringLiteral("fee EXIT (FIXED, $50.00): charged only when it arises, it has no period"),
             QStringLiteral("fee CC_PROCESSING (PERCENT_OF_BILL, 1.2 %): depends on how the bill is paid"),
             QStringLiteral("GreenPower \"GreenPower 100%\": not chosen"),
             QStringLiteral("incentive \"Welcome gift\": A gift card")}));
}

TEST(PlanPricing, RatesInOtherUnitsThanKwhAreNotPricedButListed) {
    const TPlan plan =
        Plan(AllYear(QStringLiteral("0"),
                     QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": {\"displayName\": "
                                    "\"Anytime\", \"rates\": [{\"unitPrice\": \"0.20\", \"measureUnit\": "
                                    "\"KVA\"}]}")));
    THalfHours h = Span(day("2024-01-03"), day("2024-01-03"));
    Use(h, day("2024-01-03"), QStringLiteral("12:00"), 3.0);
    const TPlanCost c = PricePlan(plan, h, {});
    EXPECT_NEAR(c.usage, 0.0, cent);
    EXPECT_NEAR(c.kwhUnpriced, 3.0, cent);
    EXPECT_EQ(c.unpriced,
              QStringList({QStringLiteral(
                  "3.000 kWh at \"Anytime\" of data.electricityContract.tariffPeriod[0]: its rates "
                  "are per KVA, not per kWh")}));
}
