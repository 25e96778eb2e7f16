// The bill verification: concession, meter charges, GST, discounts, solar credit and the
// comparison with the billed total, on real database files through the real driver.
#include "analysis/CycleAverages.h"
#include "tests/analysis/AnalysisFixture.h"

#include <gtest/gtest.h>

namespace {
QDate date(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd"));
}

QString field(const TReadCycleAnalysis& a, const char* name) {
    return a.verificationPage().value(QLatin1String(name));
}
QString label(const TReadCycleAnalysis& a, const char* name) {
    return a.labels().value(QLatin1String(name));
}
} // namespace

// 1000 kWh off peak: 25 days of 40 off-peak half hours of 1 kWh.
TEST(Concession, ThirteenPercentOfOffPeakAtTheRateLessGst) {
    struct Case {
        QVariant concessionKwh; // the bill's concession kWh; none means no concession
        const char* concession;
        const char* lessRebate;
    };
    for (const Case& c :
         {Case{130.0, "28.60", "38.60"}, Case{QVariant(), "0.00", "10.00"}, Case{0.0, "0.00", "10.00"}}) {
        SCOPED_TRACE(c.concession);
        AnalysisFixture db;
        const int meter = db.addMeter();
        const int cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/01/01")},
                                              {QStringLiteral("dateTo"), QStringLiteral("2021/01/25")},
                                              {QStringLiteral("offPeakCharge"), 0.22},
                                              {QStringLiteral("opConcession"), 0.22},
                                              {QStringLiteral("offpeakconKwh"), c.concessionKwh},
                                              {QStringLiteral("rebate"), 10.0},
                                              {QStringLiteral("billTotal"), 300.0}});
        db.addReadings(meter, cycle, date("2021/01/01"), date("2021/01/25"), [](const QDate&, int n) {
            FixtureReading r;
            r.band = n <= 40 ? QStringLiteral("OFFPEAK") : QStringLiteral("PEAK");
            r.kwh = n <= 40 ? 1.0 : 0.0;
            return r;
        });
        auto a = db.analyse(cycle);
        EXPECT_EQ(label(*a, "lbConRate"),
                  QStringLiteral("Concession = Off Peak kWh's (1000.00 * 13%) * 0.2200"));
        EXPECT_DOUBLE_EQ(a->billTotals().concessionKwh, 130.0);
        EXPECT_NEAR(a->averages().concessionRate, 0.2, 1e-6);
        EXPECT_EQ(field(*a, "tCon"), QLatin1String(c.concession));
        EXPECT_EQ(field(*a, "lessRebate"), QLatin1String(c.lessRebate));
        EXPECT_EQ(field(*a, "rbt"), QStringLiteral("10.00"));
    }
}

// Every day the bill covers, From to To, at the meter rate of its own rate period.
TEST(MeterCharges, DaysOfEachRatePeriod) {
    struct Case {
        const char* name;
        double rate1;
        const char* change1;
        double rate2;
        const char* change2;
        const char* charges;
        const char* gst;
        const char* perDay;
    };
    const Case cases[] = {
        // 1 Jan to 1 Apr: 91 days at 0.90
        {"NoChange", 0, "", 0, "", "81.90", "8.19", "0.90"},
        // 1 Jan to 28 Feb (59 days) at 0.90, 1 Mar to 1 Apr (32 days) at 1.00
        {"OneChange", 1.00, "2021/03/01", 0, "", "85.10", "8.51", "0.94"},
        // ... then 1 Mar to 15 Mar (15 days) at 1.00, 16 Mar to 1 Apr (17 days) at 0.50
        {"TwoChanges", 1.00, "2021/03/01", 0.50, "2021/03/16", "76.60", "7.66", "0.84"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisFixture db;
        const int meter = db.addMeter();
        QVariantMap bill{{QStringLiteral("dateFrom"), QStringLiteral("2021/01/01")},
                         {QStringLiteral("dateTo"), QStringLiteral("2021/04/01")},
                         {QStringLiteral("meterCharge"), 0.90},
                         {QStringLiteral("meterCharge1"), c.rate1},
                         {QStringLiteral("meterCharge2"), c.rate2},
                         {QStringLiteral("billTotal"), 100.0}};
        if (*c.change1) {
            bill.insert(QStringLiteral("rateChange1From"), QString::fromLatin1(c.change1));
            bill.insert(QStringLiteral("rateChange1To"), QStringLiteral("2021/04/01"));
        }
        if (*c.change2) {
            bill.insert(QStringLiteral("rateChange1To"),
                        QDate::fromString(QString::fromLatin1(c.change2), QStringLiteral("yyyy/MM/dd"))
                            .addDays(-1)
                            .toString(QStringLiteral("yyyy/MM/dd")));
            bill.insert(QStringLiteral("rateChange2From"), QString::fromLatin1(c.change2));
            bill.insert(QStringLiteral("rateChange2To"), QStringLiteral("2021/04/01"));
        }
        const int cycle = db.addCycle(meter, bill);
        db.addReadings(meter, cycle, date("2021/01/01"), date("2021/04/01"), [](const QDate&, int) {
            return FixtureReading{QStringLiteral("PEAK"), 0.1};
        });
        auto a = db.analyse(cycle);
        EXPECT_EQ(a->stats().days, 91);
        EXPECT_EQ(field(*a, "plusMeter"), QLatin1String(c.charges));
        EXPECT_EQ(field(*a, "mgst"), QLatin1String(c.gst));
        EXPECT_EQ(field(*a, "tmcd"), QLatin1String(c.perDay));
        EXPECT_EQ(a->billDetailsPage().value(QStringLiteral("meterChargeExGst")), QStringLiteral("0.99"));
        EXPECT_NEAR(a->billTotals().meterGst, a->billTotals().meterCharges * 0.1, 1e-4);
    }
}

// A year's bill at 1.00 a day (401.50 with GST) is right whether or not the readings of its last
// day were stored: the supply is charged on the bill's days, and every daily figure of the cycle
// divides by the same 365 days.
TEST(MeterCharges, SupplyDaysAreTheBillsDaysWithOrWithoutTheLastDaysReadings) {
    for (const QDate lastRead : {date("2021/12/31"), date("2021/12/30")}) {
        SCOPED_TRACE(lastRead.toString(Qt::ISODate).toStdString());
        AnalysisFixture db;
        const int meter = db.addMeter();
        const int cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/01/01")},
                                              {QStringLiteral("dateTo"), QStringLiteral("2021/12/31")},
                                              {QStringLiteral("meterCharge"), 1.00},
                                              {QStringLiteral("solarRate"), 0.0},
                                              {QStringLiteral("billTotal"), 401.50}});
        // No use from the grid; one kWh of export a day on the days read.
        db.addReadings(meter, cycle, date("2021/01/01"), lastRead, [](const QDate&, int n) {
            FixtureReading r{QStringLiteral("PEAK"), 0.0};
            r.solar = n == 24 ? 1.0 : 0.0;
            return r;
        });
        auto a = db.analyse(cycle);
        EXPECT_EQ(field(*a, "plusMeter"), QStringLiteral("365.00"));
        EXPECT_EQ(field(*a, "TotalConsumptionCost"), QStringLiteral("401.50"));
        EXPECT_EQ(field(*a, "diff"), QStringLiteral("0.00"));
        EXPECT_EQ(a->billTotals().outcome, BillOutcome::noDifference);
        EXPECT_EQ(a->stats().days, 365);
        EXPECT_EQ(a->analysisPage().value(QStringLiteral("days")), QStringLiteral("365"));
        EXPECT_EQ(a->analysisPage().value(QStringLiteral("mDays")), QStringLiteral("365"));
        const double exported = double(date("2021/01/01").daysTo(lastRead) + 1);
        EXPECT_NEAR(a->stats().solarPerDay, exported / 365, 1e-9);
    }
}

namespace {
// One day with 100 kWh of peak (40 half hours of 2.5 kWh) and the given solar export.
struct OneDayBill {
    double peakRate = 2.2727; // 227.27 of kWh charges: 249.997 with GST, shown 250.00
    double billTotal = 245;
    double solarKwh = 0; // spread over the 40 peak half hours
    double solarRate = 0.10;
    QVariant openingBalance = 0.0;
    double potDisc = 0;
    double otherDisc = 0;
    double meterCharge = 0;
};

std::unique_ptr<TReadCycleAnalysis> verify(AnalysisFixture& db, const OneDayBill& b) {
    const int meter = db.addMeter();
    const int cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2021/05/01")},
                                          {QStringLiteral("peakCharge"), b.peakRate},
                                          {QStringLiteral("meterCharge"), b.meterCharge},
                                          {QStringLiteral("billTotal"), b.billTotal},
                                          {QStringLiteral("solarRate"), b.solarRate},
                                          {QStringLiteral("openingBalance"), b.openingBalance},
                                          {QStringLiteral("potDisc"), b.potDisc},
                                          {QStringLiteral("otherDisc"), b.otherDisc}});
    const double solar = b.solarKwh / 40;
    db.addReadings(meter, cycle, date("2021/05/01"), date("2021/05/01"), [solar](const QDate&, int n) {
        FixtureReading r;
        r.band = n <= 40 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK");
        r.kwh = n <= 40 ? 2.5 : 0.0;
        r.solar = n <= 40 ? solar : 0.0;
        return r;
    });
    return db.analyse(cycle);
}
} // namespace

struct DifferenceCase {
    const char* name;
    OneDayBill bill;
    const char* fromMeter; // "Total inc GST$": the recomputed total less the solar credit
    const char* diff;
    const char* sentence;
    BillOutcome outcome;
    double absoluteDifference;
};

class Difference : public ::testing::TestWithParam<DifferenceCase> {};

// One difference: the bill's total less the amount the meter data give (the recomputed total with
// GST, less the solar credit) less the signed opening balance. Its sign is the outcome, and the page,
// the verdict lines and the sentence say the same.
TEST_P(Difference, SignAndMessageFollowTheComparison) {
    const DifferenceCase& c = GetParam();
    AnalysisFixture db;
    auto a = verify(db, c.bill);
    EXPECT_EQ(field(*a, "total"), FormatFloat(c.bill.peakRate * 100, QStringLiteral("####0.00")));
    EXPECT_EQ(field(*a, "plusGST"), QLatin1String(c.fromMeter));
    EXPECT_EQ(field(*a, "diff"), QLatin1String(c.diff));
    EXPECT_EQ(label(*a, "lbDiffMsg"), QLatin1String(c.sentence));
    EXPECT_EQ(a->billTotals().outcome, c.outcome);
    EXPECT_NEAR(a->billTotals().billTotal, c.absoluteDifference, 0.001);
    const TPageTexts& verdict = a->verdictTexts();
    EXPECT_EQ(verdict.value(QStringLiteral("billEntered")),
              FormatFloat(c.bill.billTotal, QStringLiteral("####0.00")));
    EXPECT_EQ(verdict.value(QStringLiteral("billFromMeter")), QLatin1String(c.fromMeter));
    EXPECT_EQ(verdict.value(QStringLiteral("difference")), QLatin1String(c.diff));
    EXPECT_EQ(verdict.value(QStringLiteral("verdict")),
              QLatin1String(c.outcome == BillOutcome::overCharged    ? "over"
                            : c.outcome == BillOutcome::underCharged ? "under"
                                                                     : "none"));
    EXPECT_EQ(label(*a, "lbPayOnTimeMessage"),
              QStringLiteral("This will NOT apply if bill is not paid on time."));
    const double solarCredit = (c.bill.solarKwh * c.bill.solarRate);
    EXPECT_NEAR(a->billTotals().solarCredit, solarCredit, 1e-3);
    EXPECT_EQ(field(*a, "lessSolar"), FormatFloat(solarCredit, QStringLiteral("####0.00")));
    const double withGst = ShownTextValue(field(*a, "TotalConsumptionCost"));
    EXPECT_NEAR(ShownTextValue(field(*a, "plusGST")), withGst - solarCredit, 0.011);
    // At the end the recomputed bill is the total less the solar credit.
    EXPECT_NEAR(a->billTotals().runningTotal, withGst - solarCredit, 0.01);
}

OneDayBill billOf(double peakRate, double billTotal, double solarKwh = 0, QVariant opening = 0.0) {
    OneDayBill b;
    b.peakRate = peakRate;
    b.billTotal = billTotal;
    b.solarKwh = solarKwh;
    b.openingBalance = opening;
    return b;
}

// Worked by hand: 100 kWh at 2.2727 are 227.27, with GST 249.997, shown 250.00; 100 kWh of solar at
// 0.10 are a credit of 10.00, so the meter data give 240.00 to a solar household.
INSTANTIATE_TEST_SUITE_P(
    Bills, Difference,
    ::testing::Values(
        // 245.00 billed against 250.00: under-charged by 5.00.
        DifferenceCase{
            "UnderCharged", billOf(2.2727, 245), "250.00", "-5.00",
            "Your bill of $245.00 is $5.00 less than your meter data gives: you were under-charged by "
            "$5.00.",
            BillOutcome::underCharged, 5.0},
        // 218.18 with GST is 239.998, shown 240.00; 245.00 billed: over-charged by 5.00.
        DifferenceCase{
            "OverCharged", billOf(2.1818, 245), "240.00", "+5.00",
            "Your bill of $245.00 is $5.00 more than your meter data gives: you were over-charged by "
            "$5.00.",
            BillOutcome::overCharged, 5.0},
        // 249.997 shows as 250.00, which is the billed total: no difference.
        DifferenceCase{"EqualAsShown", billOf(2.2727, 250), "250.00", "0.00",
                       "Your bill of $250.00 is what your meter data gives: there is no difference.",
                       BillOutcome::noDifference, 0.0},
        // A solar bill is net of its credit: 240.00 is right, 245.00 over and 235.00 under by 5.00.
        DifferenceCase{"SolarRight", billOf(2.2727, 240, 100), "240.00", "0.00",
                       "Your bill of $240.00 is what your meter data gives after the solar credit of $10.00: "
                       "there is no difference.",
                       BillOutcome::noDifference, 0.0},
        DifferenceCase{
            "SolarOverByFive", billOf(2.2727, 245, 100), "240.00", "+5.00",
            "Your bill of $245.00 is $5.00 more than your meter data gives after the solar credit of "
            "$10.00: you were over-charged by $5.00.",
            BillOutcome::overCharged, 5.0},
        DifferenceCase{
            "SolarUnderByFive", billOf(2.2727, 235, 100), "240.00", "-5.00",
            "Your bill of $235.00 is $5.00 less than your meter data gives after the solar credit of "
            "$10.00: you were under-charged by $5.00.",
            BillOutcome::underCharged, 5.0},
        // A solar credit larger than the usage: 400 kWh at 0.10 leave 210.00; 260.00 is 50.00 over.
        DifferenceCase{
            "OverChargedWithALargeSolarCredit", billOf(2.2727, 260, 400), "210.00", "+50.00",
            "Your bill of $260.00 is $50.00 more than your meter data gives after the solar credit of "
            "$40.00: you were over-charged by $50.00.",
            BillOutcome::overCharged, 50.0},
        // A debit of 20.00 carried in is owed on top: 275.00 - 250.00 - 20.00 = +5.00.
        DifferenceCase{
            "OpeningDebit", billOf(2.2727, 275, 0, 20.0), "250.00", "+5.00",
            "Your bill of $275.00, less the $20.00 carried in from the last bill, is $5.00 more than "
            "your meter data gives: you were over-charged by $5.00.",
            BillOutcome::overCharged, 5.0},
        // A credit of 78.36 carried in is taken off: 166.64 - 250.00 + 78.36 = -5.00.
        DifferenceCase{
            "OpeningCredit", billOf(2.2727, 166.64, 0, QStringLiteral("-78.36")), "250.00", "-5.00",
            "Your bill of $166.64, plus the credit of $78.36 carried in from the last bill, is $5.00 "
            "less than your meter data gives: you were under-charged by $5.00.",
            BillOutcome::underCharged, 5.0},
        // The opening balance is part of the one difference: 245 billed - 250 - 20 is an under charge
        // of 25, and the outcome says so.
        DifferenceCase{
            "UnderChargedBelowOpening", billOf(2.2727, 245, 0, 20.0), "250.00", "-25.00",
            "Your bill of $245.00, less the $20.00 carried in from the last bill, is $25.00 less than "
            "your meter data gives: you were under-charged by $25.00.",
            BillOutcome::underCharged, 25.0}),
    [](const ::testing::TestParamInfo<DifferenceCase>& test) { return std::string(test.param.name); });

TEST(VerifyBill, OpeningBalanceCreditIsMarked) {
    struct Case {
        QVariant opening;
        bool credit;
        double value;
    };
    // The balance keeps its sign: a credit is below 0.
    for (const Case& c : {Case{QStringLiteral("-78.36"), true, -78.36}, Case{-78.36, true, -78.36},
                          Case{12.5, false, 12.5}, Case{QVariant(), false, 0.0}}) {
        SCOPED_TRACE(c.opening.toString().toStdString());
        AnalysisFixture db;
        OneDayBill b;
        b.openingBalance = c.opening;
        auto a = verify(db, b);
        EXPECT_EQ(a->averages().openingBalanceCredit, c.credit);
        EXPECT_NEAR(a->billTotals().openingBalance, c.value, 1e-4);
    }
}

// The bill is read when the cycle is loaded: an opening balance that is not a number is named
// there, before anything is analysed.
TEST(VerifyBill, OpeningBalanceThatIsNotANumberStopsTheVerification) {
    AnalysisFixture db;
    const int meter = db.addMeter();
    const int cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2021/05/02")},
                                          {QStringLiteral("peakCharge"), 0.3},
                                          {QStringLiteral("billTotal"), 10.0},
                                          {QStringLiteral("openingBalance"), QStringLiteral("1-2-3")}});
    TBillFields bill;
    const TResult loaded = TBillFields::Load(db.session(), cycle, bill);
    EXPECT_EQ(loaded.kind, MessageKind::Error);
    EXPECT_TRUE(loaded.text.contains(
        QStringLiteral("\"openingBalance\" of read cycle %1 holds \"1-2-3\"").arg(cycle)))
        << loaded.text.toStdString();
}

TEST(VerifyBill, DiscountsGstAndPayOnTime) {
    AnalysisFixture db;
    OneDayBill b;
    b.potDisc = 5;
    b.otherDisc = 10;
    auto a = verify(db, b);
    EXPECT_EQ(field(*a, "ttal"), QStringLiteral("217.27"));
    EXPECT_EQ(field(*a, "gst"), QStringLiteral("21.73"));
    EXPECT_EQ(field(*a, "TotalConsumptionCost"), QStringLiteral("239.00"));
    EXPECT_EQ(field(*a, "otherDiscTotal"), QStringLiteral("10.00"));
    EXPECT_EQ(field(*a, "potDiscTotal"), QStringLiteral("11.95"));
    EXPECT_EQ(field(*a, "tAfterPot"), QStringLiteral("217.05"));
    EXPECT_NEAR(a->billTotals().payOnTimeDiscount, 11.95, 0.001);
    EXPECT_DOUBLE_EQ(a->billTotals().payOnTimePercent, 5.0);
}

TEST(VerifyBill, SolarCreditAtLeastTheTotalShowsNoPayOnTimeFigures) {
    AnalysisFixture db;
    OneDayBill b;
    b.solarKwh = 3000; // 300.00 of credit against 250.00
    b.potDisc = 5;
    auto a = verify(db, b);
    EXPECT_EQ(field(*a, "tAfterPot"), QStringLiteral("0.00"));
    EXPECT_EQ(field(*a, "potDiscTotal"), QStringLiteral("0.00"));
    EXPECT_EQ(field(*a, "lessSolar"), QStringLiteral("300.00"));
    EXPECT_EQ(field(*a, "plusGST"), QStringLiteral("-50.00"));
}

// The verification adds the figures as the page shows them (rounded to the bill's decimals), so
// the page adds up to the cent.
TEST(VerifyBill, UsesTheShownKwhAndMeterCharges) {
    AnalysisFixture db;
    OneDayBill b;
    b.peakRate = 2.27274;  // 227.274, shown 227.27
    b.meterCharge = 0.004; // one day: 0.004, shown 0.00
    auto a = verify(db, b);
    EXPECT_EQ(field(*a, "total"), QStringLiteral("227.27"));
    EXPECT_EQ(field(*a, "plusMeter"), QStringLiteral("0.00"));
    EXPECT_EQ(field(*a, "ttal"), QStringLiteral("227.27")); // not 227.28 from the unrounded figures
}
