#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/InverterImport.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace InverterImport;

namespace {

struct SourceRow {
    const char* time;
    double output;
    double input1;
    double input2;
};

struct IntervalRow {
    QString time;
    int halfHour;
    double output;
    double input1;
    double input2;
    bool operator==(const IntervalRow& o) const {
        return time == o.time && halfHour == o.halfHour && qFuzzyCompare(output + 1, o.output + 1) &&
               qFuzzyCompare(input1 + 1, o.input1 + 1) && qFuzzyCompare(input2 + 1, o.input2 + 1);
    }
};

void PrintTo(const IntervalRow& r, std::ostream* os) {
    *os << r.time.toStdString() << " #" << r.halfHour << " " << r.output << " " << r.input1 << " "
        << r.input2;
}

// An inverter database with machine1 as the monitoring program lays it out, here in SQLite.
QString makeSource(const std::vector<SourceRow>& rows, const char* timeType = "DATETIME",
                   const char* powerType = "FLOAT") {
    const QString path = TestHome::newDatabaseFile(QStringLiteral("inverter-source"));
    TOdbcSession s;
    EXPECT_TRUE(s.open(SqliteConnectText(path))) << s.lastError().toStdString();
    EXPECT_TRUE(s.exec(
        QStringLiteral("CREATE TABLE machine1 (DateAndTime %1, Output_power %2, AC_output_current FLOAT, "
                       "DC1_input_voltage FLOAT, DC2_input_voltage FLOAT, DC1_input_current FLOAT, "
                       "DC2_input_current FLOAT, Input_power1 %2, Input_power2 %2, ZebeeActino1 FLOAT, "
                       "ZeBeeSurfaceTemperature1 FLOAT, TotalOutputPower FLOAT)")
            .arg(QLatin1String(timeType), QLatin1String(powerType))))
        << s.lastError().toStdString();
    TOdbcStatement insert =
        s.prepare(QStringLiteral("INSERT INTO machine1(DateAndTime, Output_power, AC_output_current, "
                                 "Input_power1, Input_power2, TotalOutputPower) "
                                 "VALUES(?, ?, 1.5, ?, ?, 12345)"));
    for (const SourceRow& r : rows)
        EXPECT_TRUE(insert.exec({QString::fromLatin1(r.time), r.output, r.input1, r.input2}))
            << insert.lastError().toStdString();
    return path;
}

void connectFile(TKorvelODBConnect& db, const QString& connectText) {
    db.setDSNLessConnection(true);
    db.setConnectionString(connectText);
    db.setConnected(true);
}

std::vector<IntervalRow> intervals(const QString& targetPath) {
    std::vector<IntervalRow> out;
    TOdbcSession s;
    s.open(SqliteConnectText(targetPath));
    s.query(QStringLiteral(
                "SELECT DateAndTime, interval, Output_power, input_power1, input_power2 FROM Intervals "
                "ORDER BY DateAndTime"),
            {}, [&out](const QVariantList& row) {
                out.push_back({VariantText(row[0]), row[1].toInt(), row[2].toDouble(), row[3].toDouble(),
                               row[4].toDouble()});
                return true;
            });
    return out;
}

bool hasIntervalsTable(const QString& targetPath) {
    TOdbcSession s;
    s.open(SqliteConnectText(targetPath));
    return !s.value(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'Intervals'")).isNull();
}

Result runImport(const QString& sourcePath, const QString& targetPath) {
    TKorvelODBConnect source, target;
    connectFile(source, SqliteConnectText(sourcePath));
    connectFile(target, SqliteConnectText(targetPath));
    return Import(source, target);
}

TEST(InverterHalfHours, NumbersByHourAndMinute) {
    const struct {
        int h, m;
        int number;
    } cases[] = {{10, 15, 20}, {10, 45, 21}, {10, 30, 21}, {10, 29, 20},
                 {0, 10, 0},   {0, 40, 1},   {23, 59, 47}};
    for (const auto& c : cases)
        EXPECT_EQ(HalfHourNumber(QTime(c.h, c.m)), c.number) << c.h << ":" << c.m;
}

// Each case is a source table; the intervals it gives are compared row by row.
TEST(InverterImportCases, HalfHourAveragesAsStored) {
    const struct {
        const char* name;
        std::vector<SourceRow> source;
        std::vector<IntervalRow> expected;
    } cases[] = {
        {"averages carry the time of the half hour's last reading",
         {{"2021-03-01 10:05:00", 100, 50, 40},
          {"2021-03-01 10:10:00", 200, 60, 50},
          {"2021-03-01 10:28:00", 300, 70.25, 60},
          {"2021-03-01 10:35:00", 400, 80, 70},
          {"2021-03-01 10:45:00", 500, 90, 80.5}},
         {{"2021-03-01 10:28:00", 20, 200, 60.08, 50}, {"2021-03-01 10:45:00", 21, 450, 85, 75.25}}},
        {"readings without output are passed over",
         {{"2021-03-01 11:05:00", 0, 5, 5},
          {"2021-03-01 11:10:00", 0, 5, 5},
          {"2021-03-01 11:35:00", 0, 5, 5},
          {"2021-03-01 11:40:00", 10, 4, 6}},
         {{"2021-03-01 11:40:00", 23, 10, 4, 6}}},
        {"an average output below 0.01 is not stored", {{"2021-03-01 12:05:00", 0.005, 1, 1}}, {}},
        {"the first reading in hour 0 is numbered by its minute",
         {{"2021-03-01 00:40:00", 5, 1, 1}, {"2021-03-01 00:50:00", 7, 3, 1}},
         {{"2021-03-01 00:50:00", 1, 6, 2, 1}}},
        {"a reading in hour 0 keeps the half hour of the reading before it",
         {{"2021-03-01 23:50:00", 100, 10, 10}, {"2021-03-02 00:20:00", 50, 20, 20}},
         {{"2021-03-02 00:20:00", 47, 75, 15, 15}}},
        {"the same half hour of two days is two intervals",
         {{"2021-03-01 10:15:00", 100, 1, 1}, {"2021-03-02 10:20:00", 300, 3, 3}},
         {{"2021-03-01 10:15:00", 20, 100, 1, 1}, {"2021-03-02 10:20:00", 20, 300, 3, 3}}},
        {"readings are taken in time order whatever the table's order",
         {{"2021-03-01 10:28:00", 300, 3, 3},
          {"2021-03-01 10:05:00", 100, 1, 1},
          {"2021-03-01 10:10:00", 200, 2, 2}},
         {{"2021-03-01 10:28:00", 20, 200, 2, 2}}},
    };
    for (const auto& c : cases) {
        const QString target = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
        const Result r = runImport(makeSource(c.source), target);
        ASSERT_EQ(r.outcome.kind, MessageKind::Information) << c.name << ": " << r.outcome.text.toStdString();
        EXPECT_EQ(intervals(target), c.expected) << c.name;
        EXPECT_EQ(r.stored, int(c.expected.size())) << c.name;
        EXPECT_EQ(r.sourceRows, int(c.source.size())) << c.name;
    }
}

TEST(InverterImport, ASecondRunAddsNothing) {
    const QString source = makeSource({{"2021-03-01 10:05:00", 100, 1, 1},
                                       {"2021-03-01 10:35:00", 200, 2, 2},
                                       {"2021-03-01 11:05:00", 300, 3, 3}});
    const QString target = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
    Result r = runImport(source, target);
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.alreadyStored, 0);
    r = runImport(source, target);
    EXPECT_EQ(r.outcome.kind, MessageKind::Information);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.alreadyStored, 3);
    EXPECT_TRUE(r.summary().contains(QLatin1String("0 stored, 3 already stored")))
        << r.summary().toStdString();
    EXPECT_EQ(intervals(target).size(), 3u);
}

TEST(InverterImport, RowsTheDatabaseRefusesAreCountedAndReportedAndTheRestIsStored) {
    const QString source = makeSource({{"2021-03-01 10:05:00", 100, 1, 1},
                                       {"2021-03-01 10:35:00", 200, 2, 2},
                                       {"2021-03-01 11:05:00", 300, 3, 3}});
    const QString target = TestHome::newDatabaseFile(QStringLiteral("inverter-target"));
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(SqliteConnectText(target)));
        // An Intervals table made by an earlier program, with a rule that refuses one row.
        ASSERT_TRUE(s.exec(
            QStringLiteral("CREATE TABLE Intervals (id INTEGER PRIMARY KEY, DateAndTime DATETIME, "
                           "Output_power FLOAT, interval INT, input_power1 FLOAT, input_power2 FLOAT)")));
        ASSERT_TRUE(
            s.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Intervals WHEN NEW.interval = 21 "
                                  "BEGIN SELECT RAISE(ABORT, 'half hour 21 is refused'); END")));
    }
    const Result r = runImport(source, target);
    EXPECT_EQ(r.outcome.kind, MessageKind::Warning);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.refused, 1);
    ASSERT_EQ(r.refusals.size(), 1);
    EXPECT_TRUE(r.refusals[0].contains(QLatin1String("2021-03-01 10:35:00"))) << r.refusals[0].toStdString();
    EXPECT_TRUE(r.refusals[0].contains(QLatin1String("half hour 21 is refused")));
    EXPECT_TRUE(r.outcome.text.contains(QLatin1String("1 refused by the database")));
    EXPECT_EQ(intervals(target).size(), 2u);
}

// A source the import cannot read changes nothing: the target is not even given its table.
TEST(InverterImport, SourcesThatCannotBeReadAreRefusedSayingWhereAndStoreNothing) {
    const struct {
        const char* name;
        QString source;
        const char* says;
        const char* why = "";
    } cases[] = {
        {"a time that is not one",
         makeSource({{"2021-03-01 10:05:00", 1, 1, 1}, {"yesterday", 1, 1, 1}}, "TEXT"),
         "Row 2 of machine1: the DateAndTime \"yesterday\" is not a date and time"},
        {"a power that is not a number",
         [] {
             const QString path = makeSource({{"2021-03-01 10:05:00", 1, 1, 1}}, "DATETIME", "TEXT");
             TOdbcSession s;
             s.open(SqliteConnectText(path));
             s.exec(QStringLiteral("UPDATE machine1 SET Input_power2 = 'lots'"));
             return path;
         }(),
         "Row 1 of machine1: the Input_power2 \"lots\" is not a number"},
        {"a time that is not one in a date and time column",
         makeSource({{"2021-03-01 10:05:00", 1, 1, 1}, {"junk\x1b[2J", 1, 1, 1}}),
         "Row 2 of machine1: the DateAndTime \"junk\\x1b[2J\" is not a date and time"},
        {"an output power too large for the stored numbers",
         makeSource({{"2021-03-01 10:05:00", 1e300, 1, 1}}), "Row 1 of machine1: the Output_power \"1",
         "too large"},
        {"an input power just beyond the stored numbers", makeSource({{"2021-03-01 10:05:00", 1, 1, 3.5e38}}),
         "Row 1 of machine1: the Input_power2 \"3", "too large"},
        {"a negative input power", makeSource({{"2021-03-01 10:05:00", 100, -5, 1}}),
         "Row 1 of machine1: the Input_power1 \"-5", "negative"},
        {"no machine1 table",
         [] {
             const QString path = TestHome::newDatabaseFile(QStringLiteral("inverter-source"));
             TOdbcSession s;
             s.open(SqliteConnectText(path));
             s.exec(QStringLiteral("CREATE TABLE other (x INT)"));
             return path;
         }(),
         "could not be read from the inverter database's table machine1"},
    };
    for (const auto& c : cases) {
        const QString target = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
        const Result r = runImport(c.source, target);
        EXPECT_EQ(r.outcome.kind, MessageKind::Error) << c.name;
        EXPECT_TRUE(r.outcome.text.contains(QLatin1String(c.says)))
            << c.name << ": " << r.outcome.text.toStdString();
        EXPECT_TRUE(r.outcome.text.contains(QLatin1String(c.why)))
            << c.name << ": " << r.outcome.text.toStdString();
        EXPECT_TRUE(r.outcome.text.contains(QLatin1String("Nothing was imported.")));
        EXPECT_FALSE(hasIntervalsTable(target)) << c.name;
    }
}

TEST(InverterImport, TheProgramsDataSourcesAreUsedByName) {
    const QString source = makeSource({{"2021-03-01 10:05:00", 100, 1, 1}});
    const QString target = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
    TestHome::registerDataSource(kSourceDataSource, source);
    TestHome::registerDataSource(kTargetDataSource, target);
    TKorvelODBConnect sourceDb, targetDb;
    sourceDb.setDatasourceName(kSourceDataSource);
    sourceDb.setConnected(true);
    targetDb.setDatasourceName(kTargetDataSource);
    targetDb.setConnected(true);
    int reports = 0;
    const Result r = Import(sourceDb, targetDb, [&reports](const Progress&) {
        ++reports;
        return true;
    });
    EXPECT_EQ(r.outcome.kind, MessageKind::Information) << r.outcome.text.toStdString();
    EXPECT_EQ(r.stored, 1);
    EXPECT_GE(reports, 1);
}

TEST(InverterImport, CancellingStoresNothing) {
    const QString source =
        makeSource({{"2021-03-01 10:05:00", 100, 1, 1}, {"2021-03-01 10:35:00", 100, 1, 1}});
    const QString target = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
    TKorvelODBConnect sourceDb, targetDb;
    connectFile(sourceDb, SqliteConnectText(source));
    connectFile(targetDb, SqliteConnectText(target));
    const Result r =
        Import(sourceDb, targetDb, [](const Progress& p) { return p.phase == Progress::Reading; });
    EXPECT_EQ(r.outcome.kind, MessageKind::Error);
    EXPECT_TRUE(r.outcome.text.contains(QLatin1String("cancelled")));
    EXPECT_FALSE(hasIntervalsTable(target));
}

// Access files go through the MDB Tools driver, found by its library in the driver list.
TEST(InverterImport, AccessFilesGoThroughTheMdbToolsDriver) {
#ifndef OHMIX_MDB_ODBC_DRIVER
    GTEST_SKIP() << "the MDB Tools ODBC driver is not installed";
#else
    ShellTest::writeIni("odbcinst.ini", QStringLiteral("MDBTools"), "Driver",
                        QStringLiteral(OHMIX_MDB_ODBC_DRIVER));
    EXPECT_EQ(AccessDriverName(), QStringLiteral("MDBTools"));
    const QString notAccess = TestHome::root() + QStringLiteral("/SunnyRoo.mdb");
    QFile f(notAccess);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not an Access database");
    f.close();
    const QString text = SourceConnectText(notAccess).text;
    EXPECT_EQ(text, QStringLiteral("DRIVER={MDBTools};DBQ=%1;").arg(notAccess));
    EXPECT_TRUE(
        SourceConnectText(makeSource({})).text.startsWith(QLatin1String("DRIVER=SQLite3 ODBC Driver")));
    const SourceConnection missing = SourceConnectText(TestHome::root() + QStringLiteral("/missing.mdb"));
    EXPECT_TRUE(missing.text.isEmpty());
    EXPECT_TRUE(missing.result.failed());
    EXPECT_TRUE(missing.result.text.contains(QLatin1String("is not there")));

    TKorvelODBConnect source, target;
    connectFile(source, text);
    const QString targetPath = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
    connectFile(target, SqliteConnectText(targetPath));
    const Result r = Import(source, target);
    EXPECT_EQ(r.outcome.kind, MessageKind::Error);
    EXPECT_TRUE(r.outcome.text.contains(QLatin1String("The inverter database could not be opened")))
        << r.outcome.text.toStdString();
    EXPECT_TRUE(r.outcome.text.contains(notAccess));
    EXPECT_FALSE(hasIntervalsTable(targetPath));
#endif
}

TEST(InverterImportCli, ImportsOnceAndASecondRunAddsNothing) {
    const QString source =
        makeSource({{"2021-03-01 10:05:00", 100, 1, 1}, {"2021-03-01 10:35:00", 200, 2, 2}});
    const QString target = TestHome::newDatabasePath(QStringLiteral("inverter-target"));
    CliRun run = cli({QStringLiteral("import-inverter"), QStringLiteral("--source-file"), source,
                      QStringLiteral("--target-file"), target});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("2 half hour(s) with output: 2 stored.")))
        << run.out.toStdString();
    run = cli({QStringLiteral("import-inverter"), QStringLiteral("--source-file"), source,
               QStringLiteral("--target-file"), target});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.contains(QLatin1String("0 stored, 2 already stored"))) << run.out.toStdString();
    EXPECT_EQ(intervals(target).size(), 2u);

    run = cli({QStringLiteral("import-inverter"), QStringLiteral("--source-file"),
               TestHome::root() + QStringLiteral("/none.mdb")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("is not there")));
    run = cli({QStringLiteral("import-inverter"), QStringLiteral("stray")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QLatin1String("ohmix-cli import-inverter: takes no file argument")))
        << run.err.toStdString();
}

} // namespace
