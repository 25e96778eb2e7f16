#include "solar/PvDetails.h"
#include "solar/RateCalculator.h"
#include "solar/SolarDatabase.h"
#include "solar/SolarFigures.h"
#include "tests/solar/SolarFixture.h"

#include <QHash>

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
    // 12 kWh a day exported and 8 used in the house: 5000 / (12 x 365 x 0.44 + 8 x 365 x 0.20)
    EXPECT_EQ(figure(roi, "roiYears"), QStringLiteral("1.99"));
    EXPECT_FALSE(roi.openRateCalculator);

    const PvEntryOutcome fit = AfterEntry(EnteredField(QStringLiteral("fitRateKwh")), shown);
    EXPECT_TRUE(fit.openRateCalculator);
    EXPECT_TRUE(fit.figures.isEmpty());
    EXPECT_TRUE(AfterEntry(EnteredField(QStringLiteral("cost")), shown).figures.isEmpty());
}

// Each kWh generated is paid once: exported at the feed-in tariff, or used in the house at the
// standard rate (never more than is generated).
TEST(PvDetails, PaybackCountsExportAndOwnUseOnce) {
    struct Case {
        double generation, use, roi;
    };
    for (const Case& c : {Case{20, 8, 1.99},    // 5000 / (12 x 365 x 0.44 + 8 x 365 x 0.20)
                          Case{5, 8, 13.70},    // nothing exported: 5000 / (5 x 365 x 0.20)
                          Case{20, 0, 1.56}}) { // all exported: 5000 / (20 x 365 x 0.44)
        PvFigures f;
        f.cost = 5000;
        f.dailyEstKwh = c.generation;
        f.estDailyUse = c.use;
        f.adjustedForExport = DailyExportKwh(c.generation, c.use);
        f.fitRateKwh = 0.44;
        f.standardRateKwh = 0.20;
        ASSERT_TRUE(RoiYears(f).has_value()) << c.generation << " " << c.use;
        EXPECT_NEAR(*RoiYears(f), c.roi, 0.005) << c.generation << " " << c.use;
    }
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

// Each computation reads only its own figures from what is shown; a text that is no number stops
// it at that field, while a text the computation does not read does not matter.
TEST(PvDetails, ShownFiguresAreReadWithTheLocaleAndNoNumberStopsTheComputation) {
    QHash<QString, QString> shown = {
        {"cost", "5,000.00"},   {"noPanels", "16"},           {"panelKwh", "250"},
        {"hoursPerDay", "5"},   {"totalKwhCapacity", "4.00"}, {"dailyEstKwh", "20.00"},
        {"fitRateKwh", "0.44"}, {"standardRateKwh", "0.2"},   {"estDailyUse", ""},
    };
    const auto textOf = [&shown](const QString& field) { return shown.value(field); };
    ShownFigures read = ReadShownFigures(PvEntered::EstDailyUse, textOf);
    ASSERT_TRUE(read.badField.isEmpty());
    EXPECT_DOUBLE_EQ(read.figures.cost, 5000);
    EXPECT_DOUBLE_EQ(read.figures.standardRateKwh, 0.2);
    EXPECT_DOUBLE_EQ(read.figures.estDailyUse, 0) << "an empty figure counts as 0";

    const struct {
        PvEntered computation;
        const char* field;
        const char* text;
        bool stops;
    } cases[] = {
        {PvEntered::EstDailyUse, "estDailyUse", "8 kWh", true},
        {PvEntered::EstDailyUse, "cost", "$5000", true},
        {PvEntered::EstDailyUse, "fitRateKwh", "0.4.4", true},
        {PvEntered::EstDailyUse, "noPanels", "many", false}, // not read by the ROI
        {PvEntered::PanelKwh, "panelKwh", "-", true},
        {PvEntered::PanelKwh, "cost", "abc", false},
        {PvEntered::HoursPerDay, "totalKwhCapacity", "4 kW", true},
        {PvEntered::FitRateKwh, "fitRateKwh", "abc", false}, // opens the calculator, computes nothing
    };
    for (const auto& c : cases) {
        QHash<QString, QString> texts = shown;
        texts[QLatin1String(c.field)] = QLatin1String(c.text);
        read = ReadShownFigures(c.computation, [&texts](const QString& f) { return texts.value(f); });
        EXPECT_EQ(read.badField, c.stops ? QLatin1String(c.field) : QString()) << c.field << " " << c.text;
        if (c.stops) {
            EXPECT_EQ(read.badText, QLatin1String(c.text));
        }
    }
    EXPECT_EQ(SolarFigures::NotANumber(QStringLiteral("FIT Rate"), QStringLiteral("0.4\t4")).text,
              QStringLiteral("Sorry, the value for [ FIT Rate ] must be a number: \"0.4\\t4\""));
}

TEST(PvDetails, RatesAndChargesAreShownWithEveryStoredDigit) {
    const struct {
        const char* field;
        bool inFull;
    } fields[] = {{"fitRateKwh", true}, {"standardRateKwh", true}, {"meterCharge", true},
                  {"cost", false},      {"roiYears", false},       {"FITRATEKWH", true}};
    for (const auto& f : fields)
        EXPECT_EQ(ShownInFull(QLatin1String(f.field)), f.inFull) << f.field;
    EXPECT_EQ(FullText(QStringLiteral("0.071")), QStringLiteral("0.071"));
    EXPECT_EQ(FullText(QStringLiteral("1.05380")), QStringLiteral("1.0538"));
    EXPECT_EQ(FullText(QStringLiteral("12345.5")), QStringLiteral("12345.5")) << "no grouping";
    EXPECT_EQ(FullText(QStringLiteral("n/a")), QStringLiteral("n/a"));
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
    for (qint64 id : {first, second})
        ASSERT_TRUE(RateCalculator::SaveRateSet(db, id, RateCalculator::RateSet{}).ok());
    EXPECT_EQ(DeleteQuestion(QStringLiteral("Roof")).text,
              QStringLiteral(
                  "By deleting this record, ALL readings relating to Meter, NMI Number:[ Roof] will aslo be "
                  "deleted.\r\n\r\nAre you absolutely sure this is what you want to do? Y/N \r\n"));
    ASSERT_TRUE(DeleteInstallation(db, first).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pvData WHERE pvId = ?"), {first}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv WHERE id = ?"), {first}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pvData WHERE pvId = ?"), {second}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {first}), 0)
        << "a later installation may get the same id";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {second}), 1);
    const QList<PvListItem> left = ListInstallations(db).items;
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
