#include "core/AppFolders.h"
#include "shell/StartUp.h"
#include "tests/support/ShellTestSupport.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace ShellTest;

namespace {
const QString kOhmix = QStringLiteral("ohmix"); // the data sources
const QString kSolar = QStringLiteral("solarExposure");
const QString kList = QStringLiteral("ODBC Data Sources");

QString programSetting(const QString& name) {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
        .value(QStringLiteral("ohmix/") + name)
        .toString();
}

void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A working database with the two tables the meter configuration reads, in their column order.
void createMeterDatabase(const QString& path) {
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(path))) << s.lastError().toStdString();
    const char* statements[] = {
        "CREATE TABLE meter(id INTEGER PRIMARY KEY, nmi TEXT, address TEXT, peakStart TEXT, peakEnd TEXT, "
        "tarrif TEXT, retailerId INTEGER, networkId INTEGER, decimalPlaces INTEGER DEFAULT 4, gstRate REAL, "
        "tariffIncGst TEXT, meterIncGst TEXT, incPeak TEXT, incOffPeak TEXT, incShoulder TEXT, "
        "incControlledLoad TEXT, peakControlledLoadRate TEXT, excludeLastDay TEXT, solarGeneration TEXT, "
        "premiumFeedIn TEXT, billDecimalPlaces INTEGER DEFAULT 2, dualRate TEXT, lastColumn TEXT)",
        "CREATE TABLE fields(id INTEGER PRIMARY KEY, f1 TEXT DEFAULT 'nmiid,dateFrom', f2 TEXT DEFAULT "
        "'peak1', "
        "f3 TEXT DEFAULT 'off1', f4 TEXT DEFAULT 'sh1', f5 TEXT DEFAULT 'cl1', f6 TEXT DEFAULT 'r6', "
        "f7 TEXT DEFAULT 'r7', f8 TEXT DEFAULT 'r8', f9 TEXT DEFAULT 'r9', f10 TEXT DEFAULT 'r10', "
        "f11 TEXT DEFAULT 'r11', f12 TEXT DEFAULT 'r12', f13 TEXT DEFAULT 'r13', f14 TEXT DEFAULT 'r14', "
        "f15 TEXT DEFAULT 'r15')",
        // all four bands
        "INSERT INTO meter VALUES(7, '4102000001', '1 Main St', '14', '20', 'T1', 1, 1, 3, 10.5, 'True', "
        "'False', "
        "'True', 'True', 'True', 'True', 'False', 'True', 'False', 'False', 5, '1', NULL)",
        // peak and controlled load only
        "INSERT INTO meter VALUES(8, '4102000002', '2 Main St', '14', '20', 'T2', 1, 1, 2, 10, '0', '0', "
        "'1', '0', '0', '1', '0', '0', '1', '0', 4, '0', NULL)",
        // a hand-edited value that is not a number
        "INSERT INTO meter VALUES(9, '4102000003', '3 Main St', '14', '20', 'T3', 1, 1, 'four', 10, '0', "
        "'0', "
        "'1', '0', '0', '0', '0', '0', '0', '0', 2, '0', NULL)",
    };
    for (const char* sql : statements)
        ASSERT_TRUE(s.exec(QString::fromLatin1(sql))) << sql << s.lastError().toStdString();
}

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetStores();
        folders = AppFolders::ForApplicationFolder(newAppFolder());
    }
    void TearDown() override {
        EXPECT_TRUE(log.messages.empty() && log.questions.empty())
            << "start-up shows and asks nothing itself";
        resetStores();
    }

    // The three database files as an installed copy has them.
    void makeDatabaseFiles() {
        QDir().mkpath(folders.databaseFolder);
        createMeterDatabase(folders.workingDatabaseFile);
        touch(folders.sampleDatabaseFile);
        touch(folders.solarExposureDatabaseFile);
    }

    // Settings read and data sources registered, connected: what start-up leaves behind.
    void registerAndConnect(StartUp& s) {
        s.ReadSettings();
        ASSERT_TRUE(s.RegisterDataSources().working);
        s.db().setDatasourceName(DataSources::WorkingDataSource);
        s.db().setConnected(true);
    }

    AppFolders folders;
    MessageLog log;
};
} // namespace

// --- folders --------------------------------------------------------------------------------

TEST(AppFoldersTest, StripBuildFolderDropsDebugAndReleaseParts) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/ann/ohmix/Release/"), QStringLiteral("/home/ann/ohmix/")},
        {QStringLiteral("/home/ann/ohmix/Debug/bin"), QStringLiteral("/home/ann/ohmix/bin")},
        {QStringLiteral("/a/Debug/Release/b/Debug"), QStringLiteral("/a/b")},
        {QStringLiteral("/a/Debugger/b"), QStringLiteral("/a/Debugger/b")},
        {QStringLiteral("/a/release/b"), QStringLiteral("/a/release/b")},
        {QStringLiteral("/opt/ReleaseNotes/"), QStringLiteral("/opt/ReleaseNotes/")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AppFolders::StripBuildFolder(in), out) << in.toStdString();
}

TEST(AppFoldersTest, ApplicationFolderComesFromOptionEnvironmentExecutableOrDataHome) {
    const QString base = newAppFolder();
    const QString exe = base + QStringLiteral("/portable");
    const QString released = base + QStringLiteral("/build/Release");
    QDir().mkpath(exe);
    QDir().mkpath(released);
    touch(base + QStringLiteral("/afile"));
    const QString dataHome = base + QStringLiteral("/share");
    struct Case {
        const char* what;
        QString option, env, exeFolder, expected;
    };
    const Case cases[] = {
        {"option first", QStringLiteral("/srv/o"), QStringLiteral("/srv/e"), exe, QStringLiteral("/srv/o/")},
        {"then environment", QString(), QStringLiteral("/srv/e/"), exe, QStringLiteral("/srv/e/")},
        {"writable executable folder", QString(), QString(), exe, exe + QStringLiteral("/")},
        {"build part dropped", QString(), QString(), released, base + QStringLiteral("/build/")},
        {"executable folder cannot hold files", QString(), QString(), base + QStringLiteral("/afile/bin"),
         dataHome + QStringLiteral("/Kilowise/")},
        {"no executable folder", QString(), QString(), QString(), dataHome + QStringLiteral("/Kilowise/")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppFolders::ResolveApplicationFolder(c.option, c.env, c.exeFolder, dataHome), c.expected)
            << c.what;
}

// An installed program (its shared files in ../share/ohmix beside its bin folder) keeps its data
// in the data home even where it could write beside itself; a build tree or a portable copy not.
TEST(AppFoldersTest, InstalledProgramKeepsItsDataInTheDataHome) {
    const QString base = newAppFolder();
    const QString dataHome = base + QStringLiteral("/data-home");
    const QString prefix = base + QStringLiteral("/prefix");
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/share/ohmix/help"));
    const QString portable = base + QStringLiteral("/portable");
    QDir().mkpath(portable + QStringLiteral("/help"));
    touch(portable + QStringLiteral("/help/index.htm"));
    const QString bin = prefix + QStringLiteral("/bin");

    // Without its help pages the share folder is not an install of this program.
    EXPECT_EQ(AppFolders::InstalledDataFolder(bin), QString());
    EXPECT_EQ(AppFolders::ResolveApplicationFolder(QString(), QString(), bin, dataHome),
              bin + QStringLiteral("/"));
    touch(prefix + QStringLiteral("/share/ohmix/help/index.htm"));
    EXPECT_EQ(AppFolders::InstalledDataFolder(bin), prefix + QStringLiteral("/share/ohmix/"));
    EXPECT_EQ(AppFolders::ResolveApplicationFolder(QString(), QString(), bin, dataHome),
              dataHome + QStringLiteral("/Kilowise/"));
    EXPECT_EQ(AppFolders::ResolveApplicationFolder(QStringLiteral("/srv/o"), QString(), bin, dataHome),
              QStringLiteral("/srv/o/"));
    EXPECT_EQ(AppFolders::InstalledDataFolder(portable), QString());
    EXPECT_EQ(AppFolders::ResolveApplicationFolder(QString(), QString(), portable, dataHome),
              portable + QStringLiteral("/"));
}

// The help folder: the application folder's when it holds the pages, else beside the executable
// (a build tree), else the installed program's; the application folder's when none has them.
TEST(AppFoldersTest, HelpPagesAreFoundInTheApplicationFolderBesideTheProgramOrInTheInstall) {
    const QString base = newAppFolder();
    const QString app = base + QStringLiteral("/app");
    const QString withPages = base + QStringLiteral("/app-with-pages");
    const QString buildBin = base + QStringLiteral("/build/bin");
    const QString installedBin = base + QStringLiteral("/prefix/bin");
    const QString bare = base + QStringLiteral("/bare/bin");
    for (const QString& folder :
         {app, withPages + QStringLiteral("/help"), buildBin + QStringLiteral("/help"), installedBin,
          base + QStringLiteral("/prefix/share/ohmix/help"), bare})
        QDir().mkpath(folder);
    touch(withPages + QStringLiteral("/help/index.htm"));
    touch(buildBin + QStringLiteral("/help/index.htm"));
    touch(base + QStringLiteral("/prefix/share/ohmix/help/index.htm"));
    // On a machine where the package is installed, its pages are found in the XDG data folders.
    const QString packaged =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("ohmix/help/index.htm"));
    const QString noPagesFound = packaged.isEmpty() ? app + QStringLiteral("/help/")
                                                    : QFileInfo(packaged).absolutePath() + QLatin1Char('/');
    const struct {
        const char* what;
        QString application, executable, expected;
    } cases[] = {
        {"the application folder's first", withPages, buildBin, withPages + QStringLiteral("/help/")},
        {"beside the program in a build tree", app, buildBin, buildBin + QStringLiteral("/help/")},
        {"the installed program's", app, installedBin, base + QStringLiteral("/prefix/share/ohmix/help/")},
        {"none: the application folder's, to name in the message", app, bare, noPagesFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppFolders::LocateHelpFolder(c.application, c.executable), c.expected) << c.what;
}

TEST(AppFoldersTest, HomeOptionIsReadFromTheCommandLine) {
    const QString program = QStringLiteral("ohmix");
    EXPECT_EQ(
        AppFolders::ResolveApplicationFolder({program, QStringLiteral("--home"), QStringLiteral("/x/y")}),
        QStringLiteral("/x/y/"));
    EXPECT_EQ(AppFolders::ResolveApplicationFolder({program, QStringLiteral("--home=/z")}),
              QStringLiteral("/z/"));
    // Without the option the test home's OHMIX_HOME holds.
    EXPECT_EQ(AppFolders::ResolveApplicationFolder({program}), TestHome::appFolder() + QStringLiteral("/"));
}

TEST_F(StartUpTest, EnsureFoldersCreatesEveryFolderBelowTheApplicationFolder) {
    StartUp s(folders);
    const TResult made = s.EnsureFolders();
    EXPECT_TRUE(made.ok());
    EXPECT_FALSE(made.tells());
    const char* expected[] = {"meter_data/Excel to Import",
                              "meter_data/CSV_Exported",
                              "database",
                              "backups",
                              "weather_data",
                              "printing/reports",
                              "sql_out"};
    for (const char* rel : expected)
        EXPECT_TRUE(QFileInfo(folders.exeFolder + QLatin1String(rel)).isDir()) << rel;
    EXPECT_TRUE(log.messages.empty());
    EXPECT_TRUE(log.questions.empty()) << "the driver is registered in the test home";
    EXPECT_TRUE(s.driverInstalled);
}

TEST_F(StartUpTest, FolderThatCannotBeMadeIsNamedAndTheOthersAreStillMade) {
    touch(folders.exeFolder + QStringLiteral("backups")); // a file where a folder belongs
    StartUp s(folders);
    const TResult made = s.EnsureFolders();
    EXPECT_EQ(made.kind, MessageKind::Warning);
    EXPECT_EQ(made.caption, QStringLiteral("Application Folder"));
    EXPECT_TRUE(made.text.contains(folders.backupsFolder)) << made.text.toStdString();
    EXPECT_TRUE(made.text.contains(QStringLiteral("--home")));
    EXPECT_TRUE(log.messages.empty());
    EXPECT_TRUE(QFileInfo(folders.databaseFolder).isDir());
    EXPECT_TRUE(QFileInfo(folders.sqlOutputFolder).isDir());
    EXPECT_TRUE(QFileInfo(folders.exeFolder + QStringLiteral("backups")).isFile()) << "the file must stay";
}

// --- driver ---------------------------------------------------------------------------------

TEST_F(StartUpTest, WithoutTheDriverNothingIsMadeOrRegistered) {
    makeDatabaseFiles();
    unregisterSqliteDriver();
    StartUp s(folders);
    EXPECT_FALSE(s.SqliteDriverInstalled()) << "only the exact name counts";
    EXPECT_TRUE(s.EnsureFolders().ok());
    EXPECT_FALSE(s.driverInstalled);
    EXPECT_EQ(StartUp::DriverCheckAfterOffer().kind, MessageKind::Warning);

    // Registration without a driver would write entries naming no library: nothing is written.
    EXPECT_FALSE(s.RegisterDataSources().working);
    EXPECT_FALSE(DataSources::Exists(kOhmix));
    EXPECT_FALSE(DataSources::Exists(kSolar));
    EXPECT_EQ(programSetting(QStringLiteral("installed")), QString());
    EXPECT_TRUE(s.CreateMissingDatabases().empty());
    EXPECT_TRUE(log.messages.empty() && log.questions.empty()) << "the main window asks, start-up does not";
}

// --- data sources ---------------------------------------------------------------------------

TEST_F(StartUpTest, FirstRunRegistersBothDataSourcesWithTheirThirteenValues) {
    makeDatabaseFiles();
    StartUp s(folders);
    ASSERT_TRUE(s.RegisterDataSources().working);
    const QString driver = TestHome::driverPath();
    struct Source {
        QString key, file;
    };
    for (const Source& src :
         {Source{kOhmix, folders.workingDatabaseFile}, Source{kSolar, folders.solarExposureDatabaseFile}}) {
        SCOPED_TRACE(src.key.toStdString());
        const std::pair<const char*, QString> values[] = {
            {"database", src.file}, {"driver", driver},  {"Description", QString()},
            {"Timeout", "1500"},    {"StepAPI", "0"},    {"SyncPragma", "FULL"},
            {"NoTXN", "1"},         {"ShortNames", "0"}, {"LongNames", "0"},
            {"NoWCHAR", "0"},       {"FKSupport", "0"},  {"LoadExt", QString()},
            {"UsingSample", "0"},
        };
        for (const auto& [name, value] : values)
            EXPECT_EQ(DataSources::Value(src.key, QLatin1String(name)), value) << name;
    }
    const QByteArray ini = fileBytes(TestHome::odbcIniPath());
    EXPECT_TRUE(ini.contains("Description=")) << "empty values are written too";
    EXPECT_TRUE(ini.contains("LoadExt="));
    EXPECT_EQ(DataSources::Value(kList, QStringLiteral("ohmix")), driver);
    EXPECT_EQ(DataSources::Value(kList, QStringLiteral("solarExposure")), driver);
    EXPECT_EQ(programSetting(QStringLiteral("installed")), QStringLiteral("1"));

    // The registered data source is one the connection component can use.
    s.db().setConnected(true);
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM meter")), 3);
}

TEST_F(StartUpTest, SecondRunRewritesNothingAndKeepsTheUsersSampleChoice) {
    makeDatabaseFiles();
    {
        StartUp first(folders);
        ASSERT_TRUE(first.RegisterDataSources().working);
        ASSERT_TRUE(first.ToggleSampleData().ok()); // the user switched to the sample database
    }
    ageFile(TestHome::odbcIniPath());
    ageFile(settingsFile());
    const QByteArray ini = fileBytes(TestHome::odbcIniPath());
    const QDateTime iniTime = modified(TestHome::odbcIniPath());
    const QDateTime settingsTime = modified(settingsFile());

    StartUp second(folders);
    EXPECT_TRUE(second.RunConstructionSteps().empty());
    EXPECT_EQ(fileBytes(TestHome::odbcIniPath()), ini);
    EXPECT_EQ(modified(TestHome::odbcIniPath()), iniTime);
    EXPECT_EQ(modified(settingsFile()), settingsTime);
    EXPECT_TRUE(second.usingSample);
    EXPECT_TRUE(second.installed);
    EXPECT_TRUE(second.db().Connected());
}

TEST_F(StartUpTest, RegistrationCasesByWhichFilesExist) {
    struct Case {
        const char* what;
        bool working, sample, solar, installed;
        bool expectOhmix, expectSolar, expectInstalled;
    };
    const Case cases[] = {
        {"no database file at all", false, false, false, false, false, false, false},
        {"only the solar file", false, false, true, false, false, true, false},
        {"only the sample file", false, true, false, false, true, false, true},
        {"installed but the entry has gone", true, false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetStores();
        folders = AppFolders::ForApplicationFolder(newAppFolder());
        QDir().mkpath(folders.databaseFolder);
        if (c.working)
            touch(folders.workingDatabaseFile);
        if (c.sample)
            touch(folders.sampleDatabaseFile);
        if (c.solar)
            touch(folders.solarExposureDatabaseFile);
        if (c.installed)
            Settings().SetText(QStringLiteral("installed"), QStringLiteral("1"));
        StartUp s(folders);
        s.RegisterDataSources();
        EXPECT_EQ(DataSources::Exists(kOhmix), c.expectOhmix);
        EXPECT_EQ(DataSources::Exists(kSolar), c.expectSolar);
        EXPECT_EQ(programSetting(QStringLiteral("installed")) == QLatin1String("1"), c.expectInstalled);
        if (c.expectOhmix) {
            EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.workingDatabaseFile);
        }
    }
}

TEST_F(StartUpTest, SolarEntryNamingAnotherFileIsPointedAtThisOne) {
    makeDatabaseFiles();
    DataSources::SetValue(kSolar, QStringLiteral("database"),
                          QStringLiteral("/old/place/SolarExposure.mrdb"));
    StartUp s(folders);
    s.RegisterDataSources();
    EXPECT_EQ(DataSources::Value(kSolar, QStringLiteral("database")), folders.solarExposureDatabaseFile);
    EXPECT_EQ(DataSources::Value(kSolar, QStringLiteral("SyncPragma")), QStringLiteral("FULL"));
}

TEST_F(StartUpTest, FirstRunOnACleanMachineSetsEverythingUpAndASecondRunChangesNothing) {
    {
        StartUp first(folders);
        const TResults told = first.RunConstructionSteps();
        EXPECT_FALSE(first.Initialising);
        EXPECT_TRUE(told.empty()) << told[0].text.toStdString();
    }
    for (const QString& file :
         {folders.workingDatabaseFile, folders.sampleDatabaseFile, folders.solarExposureDatabaseFile})
        EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.workingDatabaseFile);
    EXPECT_EQ(DataSources::Value(kSolar, QStringLiteral("database")), folders.solarExposureDatabaseFile);
    EXPECT_EQ(programSetting(QStringLiteral("installed")), QStringLiteral("1"));

    ageFile(TestHome::odbcIniPath());
    ageFile(settingsFile());
    const QDateTime iniTime = modified(TestHome::odbcIniPath());
    const QDateTime settingsTime = modified(settingsFile());
    StartUp second(folders);
    EXPECT_TRUE(second.RunConstructionSteps().empty());
    EXPECT_EQ(modified(TestHome::odbcIniPath()), iniTime);
    EXPECT_EQ(modified(settingsFile()), settingsTime);
    EXPECT_TRUE(second.db().Connected());
    EXPECT_TRUE(log.messages.empty());

    // The sample database's meters load through the data source with the shipped column order.
    ASSERT_TRUE(second.ToggleSampleData().ok());
    const QString firstMeter = second.db().GetFieldValue(QStringLiteral("SELECT MIN(id) FROM meter"));
    ASSERT_FALSE(firstMeter.isEmpty()) << "the sample database has meters";
    second.CurrentMeterId = firstMeter.toInt();
    EXPECT_TRUE(second.LoadMeterConfig().empty());
    const TConfig& cfg = second.config();
    EXPECT_TRUE(cfg.valid);
    EXPECT_EQ(second.analysisPlacesChecked,
              cfg.decimalPlaces >= 2 && cfg.decimalPlaces <= 6 ? cfg.decimalPlaces : 0);
    EXPECT_FALSE(cfg.fieldNames[0].isEmpty());
    EXPECT_TRUE(cfg.bandColumns.startsWith(cfg.fieldNames[0]));
    EXPECT_TRUE(log.messages.empty());
}

// The databases of a folder named in any script, or with an emoji, are made, registered and used
// where the folder says; nothing lands beside it.
TEST_F(StartUpTest, AnyFolderNameReachesTheDatabasesIntact) {
    for (const QString& name : {QStringLiteral("x\U0001F600"), QStringLiteral("\u00fc_\u00df"),
                                QStringLiteral("\u65e5\u672c"), QStringLiteral("\u20ac")}) {
        SCOPED_TRACE(name.toStdString());
        resetStores();
        const QString parent = TestHome::root() + QStringLiteral("/named-apps");
        folders = AppFolders::ForApplicationFolder(parent + QLatin1Char('/') + name + QStringLiteral("/app"));
        StartUp s(folders);
        const TResults told = s.RunConstructionSteps();
        EXPECT_TRUE(told.empty()) << told[0].text.toStdString();
        for (const QString& file :
             {folders.workingDatabaseFile, folders.sampleDatabaseFile, folders.solarExposureDatabaseFile})
            EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
        EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{name});

        s.ReadSettings();
        ASSERT_TRUE(s.db().Connected());
        EXPECT_TRUE(s.db().ExecParams(QStringLiteral("INSERT INTO meter(nmi) VALUES(?)"), {name}));
        EXPECT_EQ(s.db().GetFieldValue(QStringLiteral("SELECT nmi FROM meter")), name);
        ASSERT_TRUE(s.ToggleSampleData().ok());
        EXPECT_FALSE(s.db().GetFieldValue(QStringLiteral("SELECT MIN(id) FROM meter")).isEmpty());
        QDir(parent).removeRecursively();
    }
}

// A folder whose database paths the driver cannot take whole is refused before anything is made.
TEST_F(StartUpTest, AFolderTheDriverCannotReachIsRefusedBeforeAnythingIsMade) {
    QString deep = TestHome::root() + QStringLiteral("/deep-app");
    while (deep.toUtf8().size() < 520)
        deep += QStringLiteral("/") + QString(60, QChar(0x00e9));
    folders = AppFolders::ForApplicationFolder(deep);
    StartUp s(folders);
    const TResults told = s.RunConstructionSteps();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told[0].failed());
    EXPECT_TRUE(told[0].text.contains(QLatin1String("too long"))) << told[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(TestHome::root() + QStringLiteral("/deep-app")));
    EXPECT_TRUE(DataSources::Value(kOhmix, QStringLiteral("database")).isEmpty());
}

// --- settings read at start-up --------------------------------------------------------------

TEST_F(StartUpTest, GstInclusiveSettingIsReadAsABooleanWithCheckedAsDefault) {
    struct Case {
        const char* stored; // nullptr: absent
        bool checked;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, true, false}, {"True", true, false}, {"False", false, false},
        {"0", false, false},    {"1", true, false},    {"perhaps", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        resetStores();
        log.messages.clear();
        if (c.stored)
            Settings().SetText(QStringLiteral("Show GST Inclusive"), QLatin1String(c.stored));
        StartUp s(folders);
        const TResult read = s.ReadSettings();
        EXPECT_EQ(s.showGstInclusive, c.checked);
        ASSERT_EQ(read.tells(), c.warned);
        if (c.warned) {
            EXPECT_EQ(read.kind, MessageKind::Warning);
            EXPECT_EQ(read.caption, QStringLiteral("Settings"));
            EXPECT_TRUE(read.text.contains(QStringLiteral("\"Show GST Inclusive\"")));
            EXPECT_TRUE(read.text.contains(QStringLiteral("\"perhaps\"")));
            EXPECT_TRUE(read.text.contains(settingsFile()));
            EXPECT_EQ(programSetting(QStringLiteral("Show GST Inclusive")), QStringLiteral("perhaps"))
                << "a bad value is reported, not overwritten";
        }
    }
}

TEST_F(StartUpTest, DatabaseIsConnectedOnlyWhenInstalledAndSampleUseIsReadFromTheDataSource) {
    StartUp fresh(folders);
    fresh.ReadSettings();
    EXPECT_FALSE(fresh.db().Connected());
    EXPECT_FALSE(fresh.usingSample);

    Settings().SetText(QStringLiteral("installed"), QStringLiteral("1"));
    DataSources::SetValue(kOhmix, QStringLiteral("UsingSample"), QStringLiteral("1"));
    StartUp again(folders);
    again.ReadSettings();
    EXPECT_TRUE(again.db().Connected());
    EXPECT_TRUE(again.usingSample);
}

// --- sample data switch ---------------------------------------------------------------------

TEST_F(StartUpTest, UseSampleDataTwiceReturnsToTheWorkingDatabase) {
    makeDatabaseFiles();
    StartUp s(folders);
    registerAndConnect(s);
    ASSERT_TRUE(s.ToggleSampleData().ok());
    EXPECT_TRUE(s.usingSample);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.sampleDatabaseFile);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("UsingSample")), QStringLiteral("1"));
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'meter'")),
              0)
        << "connections now open the sample file";

    ASSERT_TRUE(s.ToggleSampleData().ok());
    EXPECT_FALSE(s.usingSample);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("database")), folders.workingDatabaseFile);
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("UsingSample")), QStringLiteral("0"));
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM meter")), 3);

    s.Initialising = true;
    const TResult refused = s.ToggleSampleData();
    EXPECT_TRUE(refused.failed());
    EXPECT_FALSE(refused.tells());
    EXPECT_EQ(DataSources::Value(kOhmix, QStringLiteral("UsingSample")), QStringLiteral("0"));
}

// --- meter configuration --------------------------------------------------------------------

TEST_F(StartUpTest, DecimalFormatGivesThePatternAndChecksTheMatchingItem) {
    StartUp s(folders);
    const std::pair<const char*, const char*> cases[] = {
        {"2", "####0.00"},     {"3", "####0.000"}, {"4", "####0.0000"}, {"5", "####0.00000"},
        {"6", "####0.000000"}, {"7", "7"},         {"1", "1"},
    };
    for (const auto& [places, pattern] : cases) {
        EXPECT_EQ(s.DecimalFormat(QLatin1String(places), 1), QLatin1String(pattern)) << places;
        const int n = QString::fromLatin1(places).toInt();
        EXPECT_EQ(s.analysisPlacesChecked, n >= 2 && n <= 6 ? n : 0) << places;
    }
    EXPECT_EQ(s.billPlacesChecked, 2) << "menu 2 keeps its check while menu 1 changes";
    s.DecimalFormat(QStringLiteral("5"), 2);
    EXPECT_EQ(s.billPlacesChecked, 5);
    EXPECT_THROW(s.DecimalFormat(QStringLiteral("3.5"), 1), ConversionError);
}

TEST_F(StartUpTest, LoadMeterConfigFillsTheRecordOfTheCurrentMeter) {
    makeDatabaseFiles();
    StartUp s(folders);
    registerAndConnect(s);
    struct Case {
        int meter;
        int places, billPlaces;
        float gst;
        bool incPeak, incOffPeak, incShoulder, incControlledLoad, dualRate;
        QString bandColumns;
    };
    const Case cases[] = {
        {7, 3, 5, 10.5f, true, true, true, true, true, QStringLiteral("nmiid,dateFrom,peak1,sh1,off1,cl1")},
        {8, 2, 4, 10.0f, true, false, false, true, false, QStringLiteral("nmiid,dateFrom,peak1,cl1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        s.CurrentMeterId = c.meter;
        EXPECT_TRUE(s.LoadMeterConfig().empty());
        const TConfig& cfg = s.config();
        EXPECT_TRUE(cfg.valid);
        EXPECT_EQ(cfg.decimalPlaces, c.places);
        EXPECT_EQ(cfg.billDecimalPlaces, c.billPlaces);
        EXPECT_FLOAT_EQ(cfg.gstRate, c.gst);
        EXPECT_EQ(cfg.incPeak, c.incPeak);
        EXPECT_EQ(cfg.incOffPeak, c.incOffPeak);
        EXPECT_EQ(cfg.incShoulder, c.incShoulder);
        EXPECT_EQ(cfg.incControlledLoad, c.incControlledLoad);
        EXPECT_EQ(cfg.dualRate, c.dualRate);
        EXPECT_EQ(cfg.bandColumns, c.bandColumns);
        EXPECT_EQ(s.analysisPlacesChecked, c.places);
        EXPECT_EQ(s.billPlacesChecked, c.billPlaces);
        EXPECT_EQ(s.analysisFormat, QStringLiteral("####0.") + QString(c.places, QLatin1Char('0')));
    }
    const TConfig& cfg = s.config();
    EXPECT_TRUE(cfg.tariffIncGst == false && cfg.solarGeneration == true) << "flags of meter 8";
    const QStringList names(cfg.fieldNames.begin(), cfg.fieldNames.end());
    EXPECT_EQ(names, (QStringList{QStringLiteral("nmiid,dateFrom"), "peak1", "sh1", "off1", "cl1", "r6", "r7",
                                  "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"}));
    // The fields table was empty: its row 1 was made from the column defaults.
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM fields WHERE id = 1")), 1);
    EXPECT_EQ(programSetting(QStringLiteral("Show Field Hints")), QStringLiteral("True"));
    EXPECT_TRUE(s.showFieldHints);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(StartUpTest, UnknownMeterOrBadValueKeepsTheRecordAndSaysWhichValue) {
    makeDatabaseFiles();
    StartUp s(folders);
    registerAndConnect(s);
    s.CurrentMeterId = 7;
    s.LoadMeterConfig();
    ASSERT_TRUE(s.config().valid);

    s.CurrentMeterId = 42; // no such meter
    EXPECT_TRUE(s.LoadMeterConfig().empty());
    const TConfig& none = s.config();
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.decimalPlaces, 3) << "other fields keep their values";

    s.CurrentMeterId = 7;
    s.LoadMeterConfig();
    s.CurrentMeterId = 9; // decimalPlaces reads "four"
    const TResults told = s.LoadMeterConfig();
    const TConfig& bad = s.config();
    EXPECT_TRUE(bad.valid) << "valid keeps its previous value";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, MessageKind::Warning);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("\"decimalPlaces\""))) << told[0].text.toStdString();
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("\"four\"")));
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("meter 9")));
    EXPECT_EQ(s.analysisPlacesChecked, 3) << "the menus keep the last good meter's marks";

    // A bad value after good ones: none of that meter's values is taken.
    ASSERT_TRUE(s.db().ExecDirect(
        QStringLiteral(
            "INSERT INTO meter VALUES(10, '4102000004', '4 Main St', '14', '20', 'T4', 1, 1, 6, 12.5, '0', "
            "'0', '1', '0', '0', '0', '0', '0', '0', '0', 'x', '0', NULL)"),
        true));
    s.CurrentMeterId = 10;
    const TResults partlyTold = s.LoadMeterConfig();
    const TConfig& partly = s.config();
    ASSERT_EQ(partlyTold.size(), 1u);
    EXPECT_TRUE(partlyTold[0].text.contains(QStringLiteral("\"billDecimalPlaces\"")))
        << partlyTold[0].text.toStdString();
    EXPECT_EQ(partly.decimalPlaces, 3);
    EXPECT_FLOAT_EQ(partly.gstRate, 10.5f);
}

TEST_F(StartUpTest, BadFieldHintsSettingIsReportedOnceAndReadAsChecked) {
    makeDatabaseFiles();
    StartUp s(folders);
    registerAndConnect(s);
    Settings().SetText(QStringLiteral("Show Field Hints"), QStringLiteral("sometimes"));
    s.CurrentMeterId = 7;
    s.showFieldHints = false;
    const TResults first = s.LoadMeterConfig();
    EXPECT_TRUE(s.LoadMeterConfig().empty()) << "one message a run, not one per meter chosen";
    EXPECT_TRUE(s.showFieldHints);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].text.contains(QStringLiteral("\"Show Field Hints\"")));
    EXPECT_TRUE(first[0].text.contains(QStringLiteral("\"sometimes\"")));
    EXPECT_EQ(programSetting(QStringLiteral("Show Field Hints")), QStringLiteral("sometimes"));
}

TEST_F(StartUpTest, ChoosingDecimalPlacesStoresThemForTheCurrentMeterAndRechecks) {
    makeDatabaseFiles();
    StartUp s(folders);
    registerAndConnect(s);
    s.CurrentMeterId = 8;
    s.LoadMeterConfig();
    EXPECT_TRUE(s.SetDecimalPlaces(1, 3).empty());
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT decimalPlaces FROM meter WHERE id = 8")), 3);
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT decimalPlaces FROM meter WHERE id = 7")), 3);
    EXPECT_EQ(s.analysisPlacesChecked, 3);
    EXPECT_EQ(s.config().decimalPlaces, 3);
    EXPECT_TRUE(s.SetDecimalPlaces(2, 6).empty());
    EXPECT_EQ(s.db().GetIntValue(QStringLiteral("SELECT billDecimalPlaces FROM meter WHERE id = 8")), 6);
    EXPECT_EQ(s.billPlacesChecked, 6);
    EXPECT_EQ(s.billFormat, QStringLiteral("####0.000000"));
}

// --- options persisted ----------------------------------------------------------------------

TEST_F(StartUpTest, OptionsAreWrittenAsTrueOrFalse) {
    StartUp s(folders);
    ASSERT_TRUE(s.SetShowGstInclusive(false).ok());
    EXPECT_EQ(programSetting(QStringLiteral("Show GST Inclusive")), QStringLiteral("False"));
    ASSERT_TRUE(s.SetShowFieldHints(false).ok());
    EXPECT_EQ(programSetting(QStringLiteral("Show Field Hints")), QStringLiteral("False"));
    ASSERT_TRUE(s.SetShowFieldHints(true).ok());
    EXPECT_EQ(programSetting(QStringLiteral("Show Field Hints")), QStringLiteral("True"));
}

TEST_F(StartUpTest, OptionThatCannotBeSavedIsReportedWithTheSettingsFile) {
    StartUp s(folders);
    // A folder where the settings file belongs: the store cannot be written.
    const QString file = settingsFile();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    const TResult saved = s.SetShowGstInclusive(false);
    QDir(file).removeRecursively();
    EXPECT_EQ(saved.kind, MessageKind::Warning);
    EXPECT_EQ(saved.caption, QStringLiteral("Settings"));
    EXPECT_TRUE(saved.text.contains(QStringLiteral("\"Show GST Inclusive\"")));
    EXPECT_TRUE(saved.text.contains(file));
    EXPECT_FALSE(s.showGstInclusive) << "the option holds for this run";
}

// --- version --------------------------------------------------------------------------------

TEST(VersionTextTest, FormatsTheFourNumbersAndTheBuildMarks) {
    struct Case {
        int major, minor, release, build;
        bool pre, special;
        const char* text;
    };
    const Case cases[] = {
        {1, 2, 3, 4, false, false, "1.2.3.4"},
        {0, 10, 0, 17, true, false, "0.10.0.17 - BETA BUILD #17"},
        {2, 0, 1, 9, false, true, "2.0.1.9 - SPECIAL BUILD #9"},
        {2, 0, 1, 9, true, true, "2.0.1.9 - BETA BUILD #9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartUp::FormatVersionText(c.major, c.minor, c.release, c.build, c.pre, c.special),
                  QLatin1String(c.text));
    EXPECT_TRUE(StartUp::VersionText().startsWith(
        QStringLiteral("%1.%2.").arg(OHMIX_VERSION_MAJOR).arg(OHMIX_VERSION_MINOR)));
}
