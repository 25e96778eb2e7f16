// Which database a command works on, and the set-up of an application folder that has never been
// used, all through the real ohmix-cli.
#include "core/AppFolders.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/import/ImportFileFixture.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

QString newFolder(const QString& name) {
    return TestHome::root() + QLatin1Char('/') + name;
}

QString workingDatabase(const QString& home) {
    return AppFolders::ForApplicationFolder(home).workingDatabaseFile;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database with the schema and one meter.
void createDatabase(const QString& file, const QString& nmi) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(file))) << s.lastError().toStdString();
    ASSERT_TRUE(CreateMeterReadingsSchema(s));
    ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES('%1')").arg(nmi)));
}

// -1 when the file is missing (no connection is made then, so none creates it).
qint64 readingsIn(const QString& file) {
    if (!QFileInfo::exists(file))
        return -1;
    TOdbcSession s;
    if (!s.open(TestHome::sqliteConnectionString(file)))
        return -1;
    return s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong();
}

QProcessEnvironment environmentWithout(const QStringList& names) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : names)
        env.remove(name);
    return env;
}

// A folder that another data source names must never receive what a command was told to put elsewhere.
TEST(CliFoldersTest, CommandsUseTheFolderOrFileNamedAndTheDataSourceOnlyWhenNoneIs) {
    const QString registered = newFolder(QStringLiteral("registered"));
    createDatabase(workingDatabase(registered), QStringLiteral("NMIREGISTERED"));
    TestHome::registerDataSource(QStringLiteral("ohmix"), workingDatabase(registered));
    const QString file = writeImportFile(QStringLiteral("two-folders.nem.csv"), QStringLiteral("NMITWO"),
                                         QDate(2024, 1, 1), 3);
    const QString dbFile = TestHome::newDatabasePath(QStringLiteral("named"));
    createDatabase(dbFile, QStringLiteral("NMINAMED"));
    const QString homeOption = newFolder(QStringLiteral("home-option"));
    const QString homeEnvironment = newFolder(QStringLiteral("home-environment"));

    QProcessEnvironment withHome = QProcessEnvironment::systemEnvironment();
    withHome.insert(QStringLiteral("OHMIX_HOME"), homeEnvironment);
    const QProcessEnvironment noHome = environmentWithout({QStringLiteral("OHMIX_HOME")});
    const struct {
        const char* what;
        QStringList selection;
        QProcessEnvironment environment;
        QString expected; // the database that gets the readings
    } cases[] = {
        {"--home",
         {QStringLiteral("--home"), homeOption},
         QProcessEnvironment::systemEnvironment(),
         workingDatabase(homeOption)},
        {"--db", {QStringLiteral("--db"), dbFile}, QProcessEnvironment::systemEnvironment(), dbFile},
        {"OHMIX_HOME", {}, withHome, workingDatabase(homeEnvironment)},
        // Last, since it fills the registered folder. Nothing is written into the executable's
        // folder: no copy, no SQL record, no set-up.
        {"nothing named", {}, noHome, workingDatabase(registered)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = cli(QStringList{QStringLiteral("import"), file, QStringLiteral("--import-last-day"),
                                         QStringLiteral("--no-backup"), QStringLiteral("--no-sql-record")} +
                                 c.selection,
                             c.environment);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(readingsIn(c.expected), 3 * 48);
        if (c.expected != workingDatabase(registered)) {
            EXPECT_EQ(readingsIn(workingDatabase(registered)), 0) << "the data source's folder was written";
        }

        // A command that only reads takes the same database.
        const CliRun cycles = cli(QStringList{QStringLiteral("cycles")} + c.selection, c.environment);
        ASSERT_EQ(cycles.code, 0) << cycles.err.toStdString();
        EXPECT_TRUE(cycles.out.contains(QLatin1String("NMI NMITWO"))) << cycles.out.toStdString();
        EXPECT_EQ(cycles.out.contains(QLatin1String("NMIREGISTERED")),
                  c.expected == workingDatabase(registered))
            << cycles.out.toStdString();
    }
}

// The whole road on a folder that was never used, as a person without a display goes it.
TEST(CliFoldersTest, NeverUsedFolderGoesFromConversionToAnalysisWithoutADisplay) {
    const QString home = newFolder(QStringLiteral("never-used"));
    const AppFolders folders = AppFolders::ForApplicationFolder(home);
    const QProcessEnvironment headless = environmentWithout(
        {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")});
    const QByteArray dataSources = fileBytes(TestHome::odbcIniPath());
    const QString settingsFile = QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise")).fileName();
    const bool hadSettings = QFileInfo::exists(settingsFile);
    const QByteArray settings = fileBytes(settingsFile);

    CliRun r = cli({QStringLiteral("convert"),
                    TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv")),
                    QStringLiteral("--home"), home, QStringLiteral("--peak-start"), QStringLiteral("14"),
                    QStringLiteral("--peak-end"), QStringLiteral("40")},
                   headless);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString importFile = folders.csvExportFolder + QStringLiteral("/Example_NEM12_month_solar.nem.csv");
    EXPECT_TRUE(r.out.contains(QStringLiteral("Import file: ") + importFile)) << r.out.toStdString();
    for (const QString& folder : folders.FoldersToCreate())
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    for (const QString& db :
         {folders.workingDatabaseFile, folders.sampleDatabaseFile, folders.solarExposureDatabaseFile})
        EXPECT_TRUE(QFileInfo(db).size() > 0) << db.toStdString();

    r = cli({QStringLiteral("import"), importFile, QStringLiteral("--home"), home}, headless);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("readings of NMI NMI1234567 imported"))) << r.out.toStdString();
    EXPECT_EQ(QDir(folders.backupsFolder).entryList({QStringLiteral("*.mrdb")}, QDir::Files).size(), 1)
        << "the copy before the import, in the backups folder the Restore command looks in";
    EXPECT_TRUE(QFileInfo::exists(folders.sqlOutputFolder + QStringLiteral("read.sql")));

    r = cli({QStringLiteral("cycles"), QStringLiteral("--home"), home}, headless);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QRegularExpressionMatch cycle = QRegularExpression(QStringLiteral("Cycle (\\d+)\\t")).match(r.out);
    ASSERT_TRUE(cycle.hasMatch()) << r.out.toStdString();
    const QStringList analyse{QStringLiteral("analyse"), QStringLiteral("--cycle"), cycle.captured(1),
                              QStringLiteral("--home"), home};
    r = cli(analyse, headless);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("has no bill total"))) << r.err.toStdString();

    // The bill's total, as the bill window stores it; then the cycle analyses its readings.
    double storedKwh = 0;
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        ASSERT_TRUE(s.exec(QStringLiteral("UPDATE readCycle SET billTotal = '100'")));
        storedKwh = s.value(QStringLiteral("SELECT SUM(kwh) FROM readings")).toDouble();
    }
    ASSERT_GT(storedKwh, 0);
    r = cli(analyse, headless);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\ntotalKWH\t%1\n").arg(storedKwh, 0, 'f', 4)))
        << r.out.toStdString();

    EXPECT_EQ(fileBytes(TestHome::odbcIniPath()), dataSources) << "the data sources were changed";
    EXPECT_EQ(QFileInfo::exists(settingsFile), hadSettings);
    EXPECT_EQ(fileBytes(settingsFile), settings) << "the settings were changed";
}

// A folder that has been used and has lost its working database does not get an empty one in its
// place; a backup brings it back.
TEST(CliFoldersTest, UsedFolderWithoutItsWorkingDatabaseIsNotGivenAnEmptyOne) {
    const QString home = newFolder(QStringLiteral("used"));
    const AppFolders folders = AppFolders::ForApplicationFolder(home);
    ASSERT_EQ(cli({QStringLiteral("cycles"), QStringLiteral("--home"), home}).code, 0);
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES('NMIKEPT')")));
    }
    ASSERT_EQ(cli({QStringLiteral("backup"), QStringLiteral("--home"), home}).code, 0);
    const QStringList backups = QDir(folders.backupsFolder).entryList(QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    ASSERT_TRUE(QFile::remove(folders.workingDatabaseFile));

    const QString file =
        writeImportFile(QStringLiteral("used.nem.csv"), QStringLiteral("NMIUSED"), QDate(2024, 1, 1), 2);
    for (const QStringList& command :
         {QStringList{QStringLiteral("import"), file}, QStringList{QStringLiteral("cycles")}}) {
        const CliRun r = cli(command + QStringList{QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, 1) << command.first().toStdString();
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("The working database \"%1\" is missing").arg(folders.workingDatabaseFile)))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("ohmix-cli restore"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folders.workingDatabaseFile)) << command.first().toStdString();
    }

    // The conversion needs no database: it still writes its file, and says what is missing.
    CliRun r = cli({QStringLiteral("convert"),
                    TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv")),
                    QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("is missing"))) << r.err.toStdString();
    EXPECT_TRUE(
        QFileInfo::exists(folders.csvExportFolder + QStringLiteral("/Example_NEM12_month_solar.nem.csv")));
    EXPECT_FALSE(QFileInfo::exists(folders.workingDatabaseFile));

    r = cli(
        {QStringLiteral("restore"), folders.backupsFolder + backups.first(), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("cycles"), QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("NMIKEPT"))) << r.out.toStdString();
}

// Without the SQLite ODBC driver nothing can be set up: the command says how to install it and
// leaves no half-made database behind.
TEST(CliFoldersTest, MissingDriverIsNamedWithTheCommandsThatInstallIt) {
    const QString home = newFolder(QStringLiteral("no-driver"));
    const QString noDrivers = newFolder(QStringLiteral("no-drivers"));
    QDir().mkpath(noDrivers);
    QFile list(noDrivers + QStringLiteral("/odbcinst.ini"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ODBCSYSINI"), noDrivers);

    const QString file = writeImportFile(QStringLiteral("no-driver.nem.csv"), QStringLiteral("NMINODRIVER"),
                                         QDate(2024, 1, 1), 2);
    const CliRun r = cli({QStringLiteral("import"), file, QStringLiteral("--home"), home}, env);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("\"SQLite3 ODBC Driver\" is not installed")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("sudo apt-get install libsqliteodbc"))) << r.err.toStdString();
    EXPECT_TRUE(QDir(AppFolders::ForApplicationFolder(home).databaseFolder).isEmpty());
}

// A folder name in any script, or with an emoji, reaches the driver as it is: the databases are
// made and used where the folder says, with no stray file beside it, by --home and by --db alike.
TEST(CliFoldersTest, AnyFolderNameReachesTheDatabaseIntact) {
    for (const QString& name : {QStringLiteral("x\U0001F600"), QStringLiteral("\u00fc_\u00df"),
                                QStringLiteral("\u65e5\u672c"), QStringLiteral("\u20ac")}) {
        SCOPED_TRACE(name.toStdString());
        const QString parent = newFolder(QStringLiteral("names/") + name);
        const QString home = parent + QStringLiteral("/app");
        const AppFolders folders = AppFolders::ForApplicationFolder(home);
        const QString file = writeImportFile(QStringLiteral("named-%1.nem.csv").arg(name),
                                             QStringLiteral("NMINAMED"), QDate(2024, 1, 1), 2);
        CliRun r = cli({QStringLiteral("import"), file, QStringLiteral("--home"), home,
                        QStringLiteral("--import-last-day")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(readingsIn(folders.workingDatabaseFile), 2 * 48);
        EXPECT_EQ(QDir(TestHome::root() + QStringLiteral("/names"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{name})
            << "nothing beside the folder";
        for (const QString& db : {folders.sampleDatabaseFile, folders.solarExposureDatabaseFile})
            EXPECT_GT(QFileInfo(db).size(), 0) << db.toStdString();

        r = cli({QStringLiteral("backup"), QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        r = cli({QStringLiteral("cycles"), QStringLiteral("--db"), folders.workingDatabaseFile});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("NMI NMINAMED"))) << r.out.toStdString();
        r = cli({QStringLiteral("vacuum"), QStringLiteral("--db"), folders.workingDatabaseFile});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QDir(TestHome::root() + QStringLiteral("/names")).removeRecursively();
    }
}

// A path the driver cannot take whole (here: longer than SQLite takes) is refused before anything
// is made or written, whether it comes as --home or as --db.
TEST(CliFoldersTest, APathTheDriverCannotTakeIsRefusedBeforeAnythingIsWritten) {
    QString deep = newFolder(QStringLiteral("deep"));
    while (deep.toUtf8().size() < 520)
        deep += QStringLiteral("/") + QString(60, QChar(0x00e9)); // two bytes each
    const QString home = deep + QStringLiteral("/app");
    CliRun r = cli({QStringLiteral("cycles"), QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("too long"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(newFolder(QStringLiteral("deep")))) << "a folder was made";

    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longDb = deep + QStringLiteral("/MeterReadings.mrdb");
    QFile(longDb).open(QIODevice::WriteOnly);
    r = cli({QStringLiteral("vacuum"), QStringLiteral("--db"), longDb});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("too long"))) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(longDb).size(), 0);
    EXPECT_EQ(QDir(deep).entryList(QDir::Files), QStringList{QStringLiteral("MeterReadings.mrdb")});
}

// What the tester saw: an NMI holding "ESC]0;...BEL ESC[2J" printed raw by cycles, a bill's docRef
// with ESC printed raw by bill, refusals echoing the raw value. Every text from the database reaches
// the terminal in its visible form, and a field's own line end cannot start a line of its own.
TEST(CliFoldersTest, TextsFromTheDatabaseReachTheTerminalOnlyInTheirVisibleForm) {
    const QString escape = QStringLiteral("\x1b]0;owned\x07\x1b[2J");
    const QString db = TestHome::newDatabasePath(QStringLiteral("escapes"));
    createDatabase(db, QStringLiteral("NMIPLAIN"));
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
        ASSERT_TRUE(s.exec(QStringLiteral("UPDATE meter SET nmi = ?, address = ?"),
                           {QStringLiteral("NMI") + escape, QStringLiteral("1 Main St\nCycle 99\tforged")}));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO readCycle(nmiId, dateFrom, dateTo, docRef, billTotal) "
                                          "SELECT id, '2024/01/01', '2024/01/31', ?, ? FROM meter"),
                           {QStringLiteral("INV") + escape, QStringLiteral("12") + escape}));
    }
    const QString cycleId = [&] {
        TOdbcSession s;
        s.open(TestHome::sqliteConnectionString(db));
        return s.value(QStringLiteral("SELECT id FROM readCycle")).toString();
    }();
    const struct {
        QStringList args;
        bool echoes; // the command prints one of the texts
    } commands[] = {
        {{QStringLiteral("cycles"), QStringLiteral("--db"), db}, true},
        {{QStringLiteral("bill"), QStringLiteral("--cycle"), cycleId, QStringLiteral("--db"), db}, true},
        {{QStringLiteral("bill"), QStringLiteral("--cycle"), cycleId, QStringLiteral("--set"),
          QStringLiteral("billTotal=") + escape, QStringLiteral("--db"), db},
         true},
        {{QStringLiteral("analyse"), QStringLiteral("--cycle"), cycleId, QStringLiteral("--db"), db}, false},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun r = cli(c.args);
        const QString said = r.out + r.err;
        for (const QChar ch : said)
            EXPECT_TRUE(ch.unicode() >= 0x20 || ch == u'\n' || ch == u'\t')
                << "control character " << int(ch.unicode()) << " in: " << said.toStdString();
        if (c.echoes) {
            EXPECT_TRUE(said.contains(QLatin1String("\\x1b"))) << said.toStdString();
        }
    }
    const CliRun cycles = cli(commands[0].args);
    EXPECT_TRUE(cycles.out.contains(QLatin1String("NMI NMI\\x1b]0;owned\\x07\\x1b[2J")))
        << cycles.out.toStdString();
    EXPECT_TRUE(cycles.out.contains(QLatin1String("1 Main St\\nCycle 99\\tforged")))
        << cycles.out.toStdString();
    EXPECT_FALSE(cycles.out.contains(QLatin1String("\nCycle 99"))) << cycles.out.toStdString();
}

} // namespace
