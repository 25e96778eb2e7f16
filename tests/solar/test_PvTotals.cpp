#include "solar/PvReadings.h"
#include "solar/PvTotals.h"
#include "tests/solar/SolarFixture.h"

using namespace PvTotals;
using SolarFigures::FigureColour;

namespace {

class PvTotalsTest : public SolarDatabaseTest {
protected:
    void SetUp() override {
        SolarDatabaseTest::SetUp();
        pv = addInstallation(QStringLiteral("Roof"), 1000.0, 0.5, 0.2, 1.1);
    }
    // A day stored with its totals and the rates it was saved with.
    void addDay(const QDate& date, double imported, double exported, double generated, QVariant fit = 0.5,
                QVariant standard = 0.2, QVariant meter = 1.1, QVariant gst = 10.0) {
        ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO dayReadings(pvId, year, month, day, dateOf, "
                                                 "e1TotalKwh, b3TotalKwh, inv1TotalKwh, "
                                                 "fitRateKwh, standardRateKwh, meterCharge, gstRate) "
                                                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {pv, QString::number(date.year()), date.month(), date.day(),
                                   date.toString(QStringLiteral("yyyy/MM/dd")), imported, exported, generated,
                                   fit, standard, meter, gst}))
            << db.LastError().toStdString();
    }
    Totals allTime() {
        Totals t;
        EXPECT_TRUE(ShowAllTimeTotals(db, pv, t).ok());
        return t;
    }
    qint64 pv = 0;
};

// Two days: export 10 and 20 kWh at 0.5, import 5 and 15 kWh at 0.2, cost 1000.
TEST_F(PvTotalsTest, TheWorkedExampleOfTwoDays) {
    addDay(QDate(2021, 3, 1), 5, 10, 14);
    addDay(QDate(2021, 3, 2), 15, 20, 26);
    const Totals t = allTime();
    ASSERT_TRUE(t.shown);
    EXPECT_EQ(t.days, 2);
    EXPECT_EQ(t.exportKwh.text, QStringLiteral("30.0")); // as the database writes the sum
    EXPECT_EQ(t.exportValue.text, QStringLiteral("15.00"));
    EXPECT_EQ(t.importValue.text, QStringLiteral("4.00"));
    EXPECT_EQ(t.importKwh.text, QStringLiteral("20.00"));
    EXPECT_EQ(t.newRoiYears.text, QStringLiteral("0.29")); // 1000 / (9.5 x 365)
    EXPECT_EQ(t.importAverageDailyKwh.text, QStringLiteral("10.00"));
    EXPECT_EQ(t.exportAverageDailyKwh.text, QStringLiteral("15.00"));
    EXPECT_EQ(t.nettAverageDailyKwh.text, QStringLiteral("5.00"));
    EXPECT_EQ(t.nettAverageDailyKwh.colour, FigureColour::Highlight);
    EXPECT_EQ(t.importAverageDailyValue.text, QStringLiteral("2.00"));
    EXPECT_EQ(t.exportAverageDailyValue.text, QStringLiteral("7.50"));
    EXPECT_EQ(t.nettAverageDailyValue.text, QStringLiteral("5.50")); // its "-" removed
    EXPECT_EQ(t.crDr1, QStringLiteral("Cr"));
    EXPECT_EQ(t.nettAverageDailyValue.colour, FigureColour::CreditMoneyGreen);
    EXPECT_EQ(t.nettKwh.text, QStringLiteral("10.00"));
    EXPECT_EQ(t.nettKwh.colour, FigureColour::Highlight);
    EXPECT_EQ(t.nettValue.text, QStringLiteral("11.00"));
    EXPECT_EQ(t.crDr, QStringLiteral("Cr"));
    EXPECT_EQ(t.nettValue.colour, FigureColour::CreditMoneyGreen);
    EXPECT_EQ(t.totalgenerated.text, QStringLiteral("30.0"));
    EXPECT_EQ(t.averagePerDay.text, QStringLiteral("15.00"));
    EXPECT_EQ(t.generated.text, QStringLiteral("40.00"));
    EXPECT_EQ(t.exported.text, QStringLiteral("30.0"));
    EXPECT_EQ(t.consumed.text, QStringLiteral("10.00"));
}

TEST_F(PvTotalsTest, DebitCreditAndNegativeBalancesInBothModes) {
    // Import worth more than export: import 100 kWh x 0.2 = 20.00, export 10 kWh x 0.5 = 5.00.
    addDay(QDate(2021, 4, 1), 100, 10, 12);
    Totals t = allTime();
    EXPECT_EQ(t.crDr, QStringLiteral("Dr"));
    EXPECT_EQ(t.nettValue.text, QStringLiteral("-15.00")); // keeps its sign
    EXPECT_EQ(t.nettValue.colour, FigureColour::DebitRed);
    EXPECT_EQ(t.crDr1, QStringLiteral("Dr"));
    EXPECT_EQ(t.nettAverageDailyValue.text, QStringLiteral("15.00"));
    EXPECT_EQ(t.nettAverageDailyValue.colour, FigureColour::DebitRed);
    // The daily kWh balance is negative: without its "-" on red all-time, with it in range mode.
    EXPECT_EQ(t.nettAverageDailyKwh.text, QStringLiteral("90.00"));
    EXPECT_EQ(t.nettAverageDailyKwh.colour, FigureColour::Red);
    EXPECT_EQ(t.nettKwh.text, QStringLiteral("90.00"));
    EXPECT_EQ(t.nettKwh.colour, FigureColour::Red);

    Totals range;
    ASSERT_TRUE(ShowRangeTotals(db, pv, {QDate(2021, 4, 1), QDate(2021, 4, 30)}, range).ok());
    ASSERT_TRUE(range.shown);
    EXPECT_EQ(range.nettAverageDailyKwh.text, QStringLiteral("-90.00"));
    EXPECT_EQ(range.nettKwh.text, QStringLiteral("-90.00"));
    EXPECT_EQ(range.nettKwh.colour, FigureColour::Unchanged);
    EXPECT_EQ(range.nettValue.colour, FigureColour::Unchanged);
    EXPECT_EQ(range.crDr, QStringLiteral("Dr"));
    EXPECT_EQ(range.newRoiYears.text, QStringLiteral("0.00"));

    // Equal values are a credit.
    ASSERT_TRUE(db.ExecParams(QStringLiteral("UPDATE dayReadings SET e1TotalKwh = 25"), {}));
    t = allTime();
    EXPECT_EQ(t.importValue.text, t.exportValue.text);
    EXPECT_EQ(t.crDr, QStringLiteral("Cr"));
}

TEST_F(PvTotalsTest, NothingIsShownWithoutReadingsOrWithoutValue) {
    EXPECT_FALSE(allTime().shown);
    // Days whose rates are 0 have no value: no payback can be computed, so nothing is shown.
    addDay(QDate(2021, 5, 1), 5, 10, 12, 0.0, 0.0);
    EXPECT_FALSE(allTime().shown);
    Totals range;
    ASSERT_TRUE(ShowRangeTotals(db, pv, {QDate(2021, 5, 1), QDate(2021, 5, 31)}, range).ok());
    EXPECT_TRUE(range.shown);
    ASSERT_TRUE(ShowRangeTotals(db, pv, {QDate(2021, 6, 1), QDate(2021, 6, 30)}, range).ok());
    EXPECT_FALSE(range.shown);
    // A system without a cost shows its totals without a payback period.
    addDay(QDate(2021, 5, 2), 5, 10, 12);
    ASSERT_TRUE(db.ExecParams(QStringLiteral("UPDATE pv SET cost = NULL WHERE id = ?"), {pv}));
    const Totals noCost = allTime();
    EXPECT_TRUE(noCost.shown);
    EXPECT_EQ(noCost.newRoiYears.text, QString());
    EXPECT_EQ(RoiYearsText(1000, 0), QString());
}

TEST_F(PvTotalsTest, TheMonthsDayTotalsInDateOrder) {
    addDay(QDate(2021, 3, 2), 15, 20, 26);
    addDay(QDate(2021, 3, 1), 5, 10, 14);
    addDay(QDate(2021, 4, 1), 1, 1, 1);
    DailyTotals d;
    ASSERT_TRUE(LoadDailyTotals(db, pv, 2021, 3, d).text.isEmpty());
    EXPECT_EQ(d.solarExport, (QList<double>{10, 20}));
    EXPECT_EQ(d.solarGenerated, (QList<double>{14, 26}));
    EXPECT_EQ(d.solarConsumed, (QList<double>{4, 6}));
    EXPECT_EQ(d.imported, (QList<double>{5, 15}));
    const TResult none = LoadDailyTotals(db, pv, 2021, 5, d);
    EXPECT_EQ(none.text, QStringLiteral("Please select a month row to plot."));
    EXPECT_EQ(none.caption, QStringLiteral("Cannot plot graph"));
    EXPECT_EQ(DailyTotalsTitle(true), QStringLiteral("Solar Exposure with Meter & Inverter Daily Totals"));
    EXPECT_EQ(DailyTotalsTitle(false), QStringLiteral("Meter & Inverter Daily Totals"));
}

Totals dailyAverages(double importDaily, double exportDaily) {
    Totals t;
    t.shown = true;
    t.importAverageDailyKwh = SolarFigures::MakeFigure(importDaily, kTotalsFormat);
    t.exportAverageDailyKwh = SolarFigures::MakeFigure(exportDaily, kTotalsFormat);
    return t;
}

TEST(BillProjection, CreditWithoutItsMinusOnGreenAndZeroIsADebit) {
    RateAverages rates;
    rates.count = 1;
    rates.fitRateKwh = 1.0f;
    rates.gstRate = 10.0f;
    BillProjection p = ProjectBill(rates, dailyAverages(0, 1.23), 10);
    EXPECT_EQ(p.totalExportBillValue.text, QStringLiteral("12.30"));
    EXPECT_EQ(p.billProjectionValue.text, QStringLiteral("12.30"));
    EXPECT_EQ(p.billProjectionValue.colour, FigureColour::CreditGreen);
    EXPECT_EQ(p.crDr, QStringLiteral("Credit"));
    p = ProjectBill(rates, dailyAverages(0, 0), 10);
    EXPECT_EQ(p.billProjectionValue.text, QStringLiteral("0.00"));
    EXPECT_EQ(p.billProjectionValue.colour, FigureColour::Red);
    EXPECT_EQ(p.crDr, QStringLiteral("Debit"));
    EXPECT_EQ(BillDays(QDate(2021, 3, 1), QDate(2021, 3, 31)), 30);
}

TEST(BillProjection, EveryFigureOfAProjection) {
    RateAverages rates;
    rates.count = 2;
    rates.fitRateKwh = 0.1f;
    rates.standardRateKwh = 0.25f;
    rates.meterCharge = 1.1f;
    rates.gstRate = 10.0f;
    const BillProjection p = ProjectBill(rates, dailyAverages(10, 4), 91);
    EXPECT_EQ(p.averageImportRate.text, QStringLiteral("0.2500"));
    EXPECT_EQ(p.averageMeterRate.text, QStringLiteral("1.1000"));
    EXPECT_EQ(p.averageExportRate.text, QStringLiteral("0.1000"));
    EXPECT_EQ(p.averageDailyKwh.text, QStringLiteral("10.00"));
    EXPECT_EQ(p.estimatedImportKwh.text, QStringLiteral("910.00"));
    EXPECT_EQ(p.estimatedExportKwh.text, QStringLiteral("364.00"));
    EXPECT_EQ(p.meterCharge.text, QStringLiteral("100.10"));
    EXPECT_EQ(p.importBillValue.text, QStringLiteral("227.50"));
    EXPECT_EQ(p.totalExportBillValue.text, QStringLiteral("36.40"));
    EXPECT_EQ(p.estGstValue.text, QStringLiteral("32.76"));
    // 100.10 + 227.50 + 32.76 = 360.36, less 36.40 export income
    EXPECT_EQ(p.billProjectionValue.text, QStringLiteral("323.96"));
    EXPECT_EQ(p.crDr, QStringLiteral("Debit"));
}

TEST_F(PvTotalsTest, ThePeriodsRatesAreAveragedAcrossTheYearEnd) {
    addDay(QDate(2020, 11, 20), 10, 4, 6, 0.1, 0.2, 1.0, 10.0);
    addDay(QDate(2021, 2, 10), 10, 4, 6, 0.3, 0.4, 1.2, 10.0);
    addDay(QDate(2021, 1, 5), 10, 4, 6, QVariant(), 0.9, 9.0, 10.0); // saved without a feed-in rate
    addDay(QDate(2021, 3, 1), 10, 4, 6, 9.0, 9.0, 9.0, 10.0);        // after the period
    RateAverages averages;
    ASSERT_TRUE(ReadRateAverages(db, pv, {QDate(2020, 11, 1), QDate(2021, 2, 28)}, averages).text.isEmpty());
    EXPECT_EQ(averages.count, 2);
    EXPECT_FLOAT_EQ(averages.fitRateKwh, 0.2f);
    EXPECT_FLOAT_EQ(averages.standardRateKwh, 0.3f);
    EXPECT_FLOAT_EQ(averages.meterCharge, 1.1f);

    BillProjection p;
    const TResult nothing =
        ProjectBill(db, pv, {QDate(2019, 1, 1), QDate(2019, 3, 1)}, dailyAverages(1, 1), p);
    EXPECT_EQ(nothing.text,
              QStringLiteral("Please select a date range where there is at least 1 set of day readings "
                             "from your meter(s)."));
    EXPECT_EQ(nothing.caption, QStringLiteral("Nothing to do.."));
    EXPECT_FALSE(ProjectBill(db, pv, {QDate(2020, 11, 1), QDate(2021, 2, 28)}, Totals{}, p).text.isEmpty());
    EXPECT_TRUE(
        ProjectBill(db, pv, {QDate(2021, 2, 28), QDate(2020, 11, 1)}, dailyAverages(1, 1), p).failed());
    ASSERT_TRUE(ProjectBill(db, pv, {QDate(2020, 11, 1), QDate(2021, 2, 28)}, dailyAverages(10, 4), p)
                    .text.isEmpty());
    EXPECT_EQ(p.days, 119);
    EXPECT_EQ(p.averageImportRate.text, QStringLiteral("0.3000"));
}

} // namespace
