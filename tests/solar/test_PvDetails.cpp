#include "PvDetails.h"
#include "RateCalculator.h"
#include "SolarDatabase.h"
#include "SolarFixture.h"

using namespace PvDetails;

namespace {

QString figure(const PvEntryOutcome& outcome, const char* field) {
    for (const FigureText& f : outcome.figures)
        if (f.fieldName == QLatin1String(field))
            return f.text;
    return QStringLiteral("(not computed)");
}

// The window's entry order: each Enter computes from the figures shown so far.
TEST(PvDetails, TheWorkedExampleFromPanelsToPayback) {
    PvFigures shown;
    shown.cost = 5000;
    shown.noPanels = 16;
    shown.panelWatts = 250;
    const PvEntryOutcome capacity = AfterEntry(EnteredField(QStringLiteral("panelKwh")), shown);
    EXPECT_EQ(figure(capacity, "totalKwhCapacity"), QStringLiteral("4.00"));

    shown.totalKwhCapacity = 4.00;
    shown.hoursPerDay = 5;
    const PvEntryOutcome daily = AfterEntry(EnteredField(QStringLiteral("hoursPerDay")), shown);
    EXPECT_EQ(figure(daily, "dailyEstKwh"), QStringLiteral("20.00"));

    shown.dailyEstKwh = 20.00;
    shown.fitRateKwh = 0.44;
    shown.standardRateKwh = 0.20;
    shown.estDailyUse = 8;
    const PvEntryOutcome roi = AfterEntry(EnteredField(QStringLiteral("estDailyUse")), shown);
    EXPECT_EQ(figure(roi, "adjustedForExport"), QStringLiteral("12.00"));
    // 5000 / (0.44 x 4380 + 4380 x 0.20)
    EXPECT_EQ(figure(roi, "roiYears"), QStringLiteral("1.78"));
    EXPECT_FALSE(roi.openRateCalculator);

    const PvEntryOutcome fit = AfterEntry(EnteredField(QStringLiteral("fitRateKwh")), shown);
    EXPECT_TRUE(fit.openRateCalculator);
    EXPECT_TRUE(fit.figures.isEmpty());
    EXPECT_TRUE(AfterEntry(EnteredField(QStringLiteral("cost")), shown).figures.isEmpty());
}

TEST(PvDetails, NoPaybackPeriodWhenNothingIsEarnedAYear) {
    PvFigures shown;
    shown.cost = 5000;
    shown.dailyEstKwh = 8;
    shown.estDailyUse = 8; // nothing exported, nothing paid
    const PvEntryOutcome roi = AfterEntry(PvEntered::EstDailyUse, shown);
    EXPECT_EQ(figure(roi, "adjustedForExport"), QStringLiteral("0.00"));
    EXPECT_EQ(figure(roi, "roiYears"), QString());
    EXPECT_FALSE(RoiYears(shown).has_value());
}

// A file an older program made holds some of the tables already: they and their rows stay.
TEST(SolarTables, MissingTablesAreMadeAndExistingOnesKeepTheirRows) {
    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setConnectionString(
        TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("older"))));
    db.setConnected(true);
    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral("CREATE TABLE [pv] ([id] INTEGER PRIMARY KEY,[Identity] VARCHAR, [cost] FLOAT)"),
        false));
    ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO pv(Identity, cost) VALUES(?, ?)"),
                              {QStringLiteral("Roof"), 4000.0}));
    for (int run = 0; run < 2; ++run) {
        const TResult r = EnsureSolarTables(db);
        ASSERT_TRUE(r.ok()) << r.text.toStdString();
    }
    EXPECT_EQ(db.ValueParams(QStringLiteral("SELECT cost FROM pv WHERE Identity = 'Roof'")).toDouble(),
              4000.0);
    for (const char* table : {"dayReadings", "pvDefaults", "rates", "bomUrl", "pvData", "weather"})
        EXPECT_FALSE(
            db.ValueParams(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                           {QLatin1String(table)})
                .isNull())
            << table;
}

using PvTableTest = SolarDatabaseTest;

TEST_F(PvTableTest, DeletingAnInstallationRemovesItsPvDataRowsAndItsRowOnly) {
    const qint64 first = addInstallation(QStringLiteral("Roof"));
    const qint64 second = addInstallation(QStringLiteral("Garage"));
    for (qint64 id : {first, first, second})
        ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO pvData(pvId, kwh) VALUES(?, 1)"), {id}));
    EXPECT_EQ(DeleteQuestion(QStringLiteral("Roof")).text,
              QStringLiteral(
                  "By deleting this record, ALL readings relating to Meter, NMI Number:[ Roof] will aslo be "
                  "deleted.\r\n\r\nAre you absolutely sure this is what you want to do? Y/N \r\n"));
    ASSERT_TRUE(DeleteInstallation(db, first).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pvData WHERE pvId = ?"), {first}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv WHERE id = ?"), {first}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pvData WHERE pvId = ?"), {second}), 1);
    const QList<PvListItem> left = ListInstallations(db);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].identity, QStringLiteral("Garage"));
}

// After an edit the calculator's rates belong to the installation edited, not to the newest one.
TEST_F(PvTableTest, RatesAfterAnEditGoToTheEditedInstallation) {
    const qint64 older = addInstallation(QStringLiteral("Older"));
    const qint64 newest = addInstallation(QStringLiteral("Newest"));
    ASSERT_EQ(NewestInstallationId(db), newest);
    EXPECT_EQ(RatesInstallationAfterSave(false, older, *NewestInstallationId(db)), older);
    EXPECT_EQ(RatesInstallationAfterSave(true, -1, *NewestInstallationId(db)), newest);

    RateCalculator::RateSet rates;
    rates.kwh = {300, 200, 0, 0};
    rates.rate = {0.25, 0.10, 0, 0};
    ASSERT_TRUE(
        RateCalculator::SaveRateSet(db, RatesInstallationAfterSave(false, older, newest), rates).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {older}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {newest}), 0);
}

} // namespace
