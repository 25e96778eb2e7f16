// The comparison on real database files: a meter's half-hours read back, the household's state
// stored on the meter, plans ranked against the current one, and the cross-check with the bill
// check on the sample database (plans written from its bills cost what the verification recomputes).
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "plans/BillCheckAdapter.h"
#include "plans/MeterPlanSettings.h"
#include "plans/PlanComparison.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/plans/PlanTestSupport.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/TestHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace PlanTest;

namespace {

QDate day(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QString samplePath() {
    static const QString path = [] {
        const QString folder = TestHome::root() + QStringLiteral("/plans-sample");
        QDir().mkpath(folder);
        EnsureDatabaseFiles(folder);
        return folder + QLatin1Char('/') + kSampleDatabaseFile;
    }();
    return path;
}

// A plan holding the rates of a sample bill: the sample household's tariff times (shoulder 7:00 to
// 14:00 and peak 14:00 to 20:00 on weekdays, off peak otherwise), its supply, controlled-load and
// solar rates, and the bill's other discount (GST excluded on the bill) as a credit per quarterly bill.
TPlan planOfBill(TOdbcSession& s, int cycle) {
    const std::vector<QVariantList> rows = s.rows(
        QStringLiteral(
            "SELECT peakCharge, shoulderRate, offPeakCharge, controlledLoadRate, meterCharge, solarRate, "
            "otherDisc FROM readCycle WHERE id = ?"),
        {cycle});
    EXPECT_EQ(rows.size(), 1u);
    const QVariantList r = rows.empty() ? QVariantList(7) : rows.front();
    const auto text = [&r](int i) { return VariantText(r.value(i)); };
    const QString tou =
        QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
        TouRate(QStringLiteral("PEAK"), text(0),
                Window(weekdays, QStringLiteral("14:00"), QStringLiteral("19:59"))) +
        ", " +
        TouRate(QStringLiteral("SHOULDER"), text(1),
                Window(weekdays, QStringLiteral("07:00"), QStringLiteral("13:59"))) +
        ", " +
        TouRate(QStringLiteral("OFF_PEAK"), text(2),
                Window(weekdays, QStringLiteral("20:00"), QStringLiteral("06:59")) + ", " +
                    Window(QStringLiteral("SAT,SUN"), QStringLiteral("00:00"), QStringLiteral("00:00"))) +
        "]";
    QString contract =
        AllYear(text(4), tou) +
        QStringLiteral(
            ", \"billFrequency\": [\"P3M\"], \"controlledLoad\": [{\"displayName\": \"CL\", "
            "\"rateBlockUType\": \"singleRate\", \"singleRate\": {\"displayName\": \"CL\", \"rates\": "
            "[{\"unitPrice\": \"%1\"}]}}], \"solarFeedInTariff\": [{\"displayName\": \"FiT\", "
            "\"scheme\": \"OTHER\", \"payerType\": \"RETAILER\", \"tariffUType\": \"singleTariff\", "
            "\"singleTariff\": {\"rates\": [{\"unitPrice\": \"%2\"}]}}]")
            .arg(text(3), text(5));
    const double other = r.value(6).toDouble();
    if (other > 0)
        contract += QStringLiteral(
                        ", \"discounts\": [{\"displayName\": \"Other discount\", \"type\": \"GUARANTEED\", "
                        "\"methodUType\": \"fixedAmount\", \"fixedAmount\": {\"amount\": \"%1\"}}]")
                        .arg(other * 1.1, 0, 'f', 2);
    return Plan(contract);
}

} // namespace

TEST(PlanComparison, AMetersHalfHoursAreReadBackByCycleAndBySpan) {
    AnalysisFixture f;
    const int meter = f.addMeter();
    const int first = f.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/01/01")},
                                         {QStringLiteral("dateTo"), QStringLiteral("2024/01/02")}});
    const int second = f.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/01/02")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2024/01/03")}});
    // Interval n ends n half-hours after midnight; it is half-hour n - 1. The second cycle reads
    // 2 January again with other figures.
    const auto reading = [](double factor) {
        return [factor](const QDate& d, int n) {
            FixtureReading r;
            r.kwh = factor * (d.day() * 100 + n) / 1000.0;
            r.controlledLoad = n == 48 ? 0.5 : 0;
            r.solar = n == 24 ? 1.25 : 0;
            return r;
        };
    };
    f.addReadings(meter, first, day("2024-01-01"), day("2024-01-02"), reading(1));
    f.addReadings(meter, second, day("2024-01-02"), day("2024-01-03"), reading(2));

    THalfHours cycle;
    ASSERT_TRUE(Done(LoadCycleHalfHours(f.session(), second, cycle)));
    EXPECT_EQ(cycle.firstDay, day("2024-01-02"));
    EXPECT_EQ(cycle.dayCount, 2);
    EXPECT_EQ(cycle.readings, 96);
    EXPECT_DOUBLE_EQ(cycle.used[cycle.index(0, 0)], 2 * 201 / 1000.0); // "0:30"
    EXPECT_DOUBLE_EQ(cycle.controlled[cycle.index(1, 47)], 0.5);       // "00:00"
    EXPECT_DOUBLE_EQ(cycle.exported[cycle.index(1, 23)], 1.25);        // "12:00"

    THalfHours span;
    ASSERT_TRUE(Done(LoadMeterHalfHours(f.session(), meter, day("2024-01-01"), day("2024-01-04"), span)));
    EXPECT_EQ(span.dayCount, 4);
    EXPECT_EQ(span.readings, 3 * 48);
    EXPECT_EQ(span.duplicates, 48); // 2 January of the second cycle
    EXPECT_EQ(span.missing(), 48);  // 4 January has none
    EXPECT_DOUBLE_EQ(span.used[span.index(1, 5)], 206 / 1000.0);
    EXPECT_TRUE(LoadMeterHalfHours(f.session(), meter, day("2024-02-01"), day("2024-02-02"), span).failed());
    EXPECT_TRUE(LoadCycleHalfHours(f.session(), 999, span).failed());
}

TEST(PlanComparison, TheHouseholdsStateIsAColumnOfTheMeterOfferedFromItsNmi) {
    AnalysisFixture f;
    const int nsw = f.addMeter({{QStringLiteral("nmi"), QStringLiteral("4103005617")}});
    const int vic = f.addMeter(
        {{QStringLiteral("nmi"), QStringLiteral("6305000001")}, {QStringLiteral("premiumFeedIn"), 1}});
    TMeterPlanSettings s;
    ASSERT_TRUE(Done(ReadMeterPlanSettings(f.session(), nsw, s)));
    EXPECT_EQ(s.storedState, TState::unknown);
    EXPECT_EQ(s.state(), TState::NSW); // offered from the NMI's first character
    EXPECT_FALSE(s.premiumFeedIn);
    ASSERT_TRUE(Done(StoreMeterState(f.session(), nsw, TState::ACT)));
    ASSERT_TRUE(Done(ReadMeterPlanSettings(f.session(), nsw, s)));
    EXPECT_EQ(s.state(), TState::ACT);
    EXPECT_EQ(f.session().value(QStringLiteral("SELECT state FROM meter WHERE id = ?"), {nsw}).toString(),
              QStringLiteral("ACT"));
    ASSERT_TRUE(Done(ReadMeterPlanSettings(f.session(), vic, s)));
    EXPECT_EQ(s.state(), TState::VIC);
    EXPECT_TRUE(s.premiumFeedIn);
    EXPECT_TRUE(ReadMeterPlanSettings(f.session(), 999, s).failed());

    struct Offer {
        const char* nmi;
        TState state;
    };
    for (const Offer& o :
         {Offer{"NCCC001234", TState::NSW}, Offer{"QB00000001", TState::QLD},
          Offer{"3120000001", TState::QLD}, Offer{"2001000001", TState::SA}, Offer{"8000000001", TState::TAS},
          Offer{"7001000001", TState::ACT}, Offer{"WAAA000001", TState::WA},
          Offer{"5000000001", TState::unknown}, Offer{"", TState::unknown}})
        EXPECT_EQ(StateOfferedForNmi(QString::fromLatin1(o.nmi)), o.state) << o.nmi;

    // A database of the earlier version gets the column when it is brought up to date, also when
    // an alteration list has added a column of that name already.
    for (const bool alreadyThere : {false, true}) {
        const QString path = TestHome::newDatabaseFile(QStringLiteral("earlier"));
        TOdbcSession old;
        ASSERT_TRUE(old.open(SqliteConnectText(path)));
        ASSERT_TRUE(Done(ApplySchema(old, SchemaKind::MeterReadings)));
        if (!alreadyThere) {
            ASSERT_TRUE(old.exec(QStringLiteral("ALTER TABLE meter DROP COLUMN state")))
                << old.lastError().toStdString();
        }
        ASSERT_TRUE(old.exec(QStringLiteral("INSERT INTO meter (nmi) VALUES ('4102000001')")));
        ASSERT_TRUE(old.exec(QStringLiteral("PRAGMA user_version = 1")));
        if (!alreadyThere) { // the logic reads a meter of such a database without a state
            ASSERT_TRUE(Done(ReadMeterPlanSettings(old, 1, s)));
            EXPECT_EQ(s.storedState, TState::unknown);
        }
        const TResult applied = ApplySchema(old, SchemaKind::MeterReadings);
        ASSERT_TRUE(Done(applied)) << applied.text.toStdString();
        EXPECT_EQ(SchemaVersion(old), LatestSchemaVersion(SchemaKind::MeterReadings));
        EXPECT_TRUE(Done(StoreMeterState(old, 1, TState::WA)));
    }
}

TEST(PlanComparison, PlansAreRankedAgainstTheCurrentOneAndAShortSpanScaledToAYear) {
    THalfHours h = Span(day("2024-01-01"), day("2024-01-10"));
    UseEvenly(h, 0.25); // 12 kWh a day
    const TPlan dear = Plan(AllYear(QStringLiteral("1.00"), SingleRate(QStringLiteral("0.30"))));
    TPlan cheap = Plan(AllYear(QStringLiteral("0.50"), SingleRate(QStringLiteral("0.25"))));
    cheap.planId = QStringLiteral("CHEAP");
    // Dear: 10 days of (1.00 + 12 * 0.30) = 46.00 + GST = 50.60; cheap: 10 * (0.50 + 3.00) = 35.00 + GST
    // = 38.50.
    const TCurrentCost current = CurrentCostOfPlan(PricePlan(dear, h, {}));
    const TComparison c = ComparePlans({dear, cheap}, h, {}, current);
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].cost.planId, QStringLiteral("CHEAP"));
    EXPECT_EQ(c.rows[0].rank, 1);
    EXPECT_NEAR(c.rows[0].cost.total, 38.50, 1e-9);
    EXPECT_NEAR(*c.rows[0].vsCurrent, -12.10, 1e-9);
    EXPECT_TRUE(c.scaled);
    EXPECT_NEAR(c.rows[0].perYear, 38.50 * 36.5, 1e-9);
    EXPECT_NEAR(*c.rows[0].vsCurrentPerYear, -12.10 * 36.5, 1e-9);
    EXPECT_EQ(c.savingText(c.rows[0]),
              QStringLiteral("saves $441.65 a year against plan TEST-1 (test.json) (scaled from 10 days)"));
    EXPECT_EQ(c.savingText(c.rows[1]),
              QStringLiteral("costs the same as plan TEST-1 (test.json) (scaled from 10 days)"));
    EXPECT_EQ(
        c.spanText(),
        QStringLiteral("The span is 10 days (2024-01-01 to 2024-01-10); per-year figures are its totals "
                       "scaled by 365 / 10."));
    // A year is not scaled.
    EXPECT_FALSE(ComparePlans({cheap}, Span(day("2023-01-01"), day("2023-12-31")), {}).scaled);
}

TEST(PlanComparison, APlanWithTheRatesOfABillCostsWhatTheBillCheckRecomputesToTheCent) {
    TOdbcSession s;
    ASSERT_TRUE(s.open(SqliteConnectText(samplePath())));
    int compared = 0;
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SCOPED_TRACE("read cycle " + std::to_string(cycle));
        const TRecomputedBill bill = RecomputeBill(s, cycle);
        ASSERT_TRUE(Done(bill.result));
        THalfHours h;
        ASSERT_TRUE(Done(LoadCycleHalfHours(s, cycle, h)));
        TMeterPlanSettings settings;
        ASSERT_TRUE(Done(ReadMeterPlanSettings(s, *MeterOfCycle(s, cycle), settings)));
        TPricingOptions o;
        o.state = settings.state();
        const TPlanCost cost = PricePlan(planOfBill(s, cycle), h, o);
        EXPECT_TRUE(cost.unpriced.isEmpty()) << cost.unpriced.join(" | ").toStdString();
        EXPECT_LT(cost.feedIn, 0.0); // the sample household exports
        EXPECT_EQ(MoneyText(cost.total), MoneyText(bill.total));
        EXPECT_LT(std::fabs(cost.total - bill.total), 0.005);
        ++compared;
    }
    EXPECT_EQ(compared, 4);
    // A cycle without a bill total cannot be set against its bill.
    ASSERT_TRUE(s.exec(QStringLiteral("UPDATE readCycle SET billTotal = NULL WHERE id = 4")));
    EXPECT_TRUE(RecomputeBill(s, 4).result.failed());
    ASSERT_TRUE(s.exec(QStringLiteral("UPDATE readCycle SET billTotal = 506.98 WHERE id = 4")));
}
