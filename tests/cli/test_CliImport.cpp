#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/import/ImportFileFixture.h"
#include "tests/support/TestHome.h"

#include "tests/support/CliRunner.h"
#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <QProcess>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace {

QString newDatabase(const QString& stem) {
    const QString file = TestHome::newDatabasePath(stem);
    TOdbcSession s;
    if (!s.open(TestHome::sqliteConnectionString(file)) || !CreateMeterReadingsSchema(s))
        return QString();
    return file;
}

// kWh per day and band of the import file's data lines.
QMap<QString, double> fileTotals(const QString& path) {
    QMap<QString, double> totals;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int i = 4; i < lines.size(); ++i) {
        const QStringList v = lines[i].split(QLatin1Char(','));
        const QString day = ImportFile::ReadDay(v[1]).toString(QStringLiteral("yyyy/MM/dd"));
        totals[day + QLatin1Char(' ') + v[4]] += v[3].toDouble();
        totals[day + QStringLiteral(" CL")] += v[6].toDouble();
        totals[day + QStringLiteral(" SOLAR")] += v[7].toDouble();
    }
    return totals;
}

QMap<QString, double> databaseTotals(const QString& file) {
    QMap<QString, double> totals;
    TOdbcSession s;
    s.open(TestHome::sqliteConnectionString(file));
    s.query(QStringLiteral(
                "SELECT pollDate, periodType, SUM(kwh), SUM(controlledLoad), SUM(solarPart) FROM readings "
                "GROUP BY pollDate, periodType"),
            {}, [&totals](const QVariantList& r) {
                totals[r[0].toString() + QLatin1Char(' ') + r[1].toString()] += r[2].toDouble();
                totals[r[0].toString() + QStringLiteral(" CL")] += r[3].toDouble();
                totals[r[0].toString() + QStringLiteral(" SOLAR")] += r[4].toDouble();
                return true;
            });
    return totals;
}

TEST(CliImportTest, ConvertedNem12FileImportsOnceWithTheFileValues) {
    const QString out = TestHome::root() + QStringLiteral("/converted");
    CliRun r = cli({QStringLiteral("convert"),
                    TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv")),
                    QStringLiteral("--peak-start"), QStringLiteral("14"), QStringLiteral("--peak-end"),
                    QStringLiteral("40"), QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList written = QDir(out).entryList({QStringLiteral("*.nem.csv")});
    ASSERT_EQ(written.size(), 1);
    const QString importFile = out + QLatin1Char('/') + written.first();

    const QString db = newDatabase(QStringLiteral("cli-import"));
    r = cli({QStringLiteral("import"), importFile, QStringLiteral("--db"), db,
             QStringLiteral("--import-last-day"), QStringLiteral("--no-backup"),
             QStringLiteral("--no-sql-record")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QMap<QString, double> expected = fileTotals(importFile);
    const QMap<QString, double> stored = databaseTotals(db);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_NEAR(stored.value(it.key()), it.value(), 1e-9) << it.key().toStdString();

    r = cli(
        {QStringLiteral("import"), importFile, QStringLiteral("--db"), db, QStringLiteral("--no-backup")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains(QLatin1String("Readings have already been imported for the selected read cycle")))
        << r.err.toStdString();
}

TEST(CliImportTest, WeatherFileImportsOnce) {
    const QString db = newDatabase(QStringLiteral("cli-weather"));
    const QString file = TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv"));
    CliRun r = cli({QStringLiteral("import-weather"), file, QStringLiteral("--db"), db});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("31 day(s) imported."));
    r = cli({QStringLiteral("import-weather"), file, QStringLiteral("--db"), db});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.out.trimmed(),
              QStringLiteral("0 day(s) imported, 31 day(s) already in the database skipped."));
}

QStringList copiesIn(const QString& home) {
    return QDir(home + QStringLiteral("/backups")).entryList({QStringLiteral("*.mrdb")}, QDir::Files);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A weather import copies the database first, as the window and the meter import do; a file
// that is refused leaves no copy and no change behind.
TEST(CliImportTest, WeatherImportCopiesTheDatabaseFirstAndRefusesFilesThatDoNotFit) {
    const QString home = TestHome::root() + QStringLiteral("/weather-copy-home");
    ASSERT_TRUE(QDir().mkpath(home));
    const QString db = newDatabase(QStringLiteral("cli-weather-copy"));
    const struct {
        QString file;
        int code;
        const char* says;
        int copies; // in the backups folder afterwards
    } cases[] = {
        {TestHome::testData(QStringLiteral("import/weather/empty.csv")), 1, "\"empty.csv\" is empty", 0},
        {TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_actual_interval.csv")), 1,
         "is a NEM12 meter data file, not a weather bureau daily observations file", 0},
        {TestHome::testData(QStringLiteral("import/weather/too_few_fields.csv")), 1,
         "too_few_fields.csv, line 4: the day line has 3 fields", 0},
        {TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")), 0, "31 day(s) imported.",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const CliRun r = cli({QStringLiteral("import-weather"), c.file, QStringLiteral("--db"), db,
                              QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE((c.code == 0 ? r.out : r.err).contains(QLatin1String(c.says)))
            << r.out.toStdString() << r.err.toStdString();
        if (c.code != 0) {
            EXPECT_TRUE(r.err.contains(QLatin1String("No day of this file was imported.")));
        }
        EXPECT_EQ(copiesIn(home).size(), c.copies);
    }
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM weather")).toInt(), 31);
    s.close();
    // The copy was taken before the import: it holds no weather yet.
    ASSERT_EQ(copiesIn(home).size(), 1);
    ASSERT_TRUE(s.open(
        TestHome::sqliteConnectionString(home + QStringLiteral("/backups/") + copiesIn(home).first())));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM weather")).toInt(), 0);
}

// A damaged database cannot be copied, so nothing is written into it.
TEST(CliImportTest, WeatherImportLeavesADamagedDatabaseAlone) {
    const QString db = newDatabase(QStringLiteral("cli-weather-damaged"));
    int pageSize = 0;
    qint64 meterPage = 0;
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
        pageSize = s.value(QStringLiteral("PRAGMA page_size")).toInt();
        meterPage =
            s.value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'meter'")).toLongLong();
    }
    ASSERT_GT(pageSize, 0);
    ASSERT_GT(meterPage, 1);
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((meterPage - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(pageSize, '\x07')), pageSize); // the meter table's page overwritten
    }
    const QByteArray before = fileBytes(db);
    const QString home = TestHome::root() + QStringLiteral("/weather-damaged-home");
    ASSERT_TRUE(QDir().mkpath(home));
    const CliRun r = cli({QStringLiteral("import-weather"),
                          TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")),
                          QStringLiteral("--db"), db, QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("The database could not be backed up before the import")))
        << r.err.toStdString();
    EXPECT_EQ(fileBytes(db), before) << "nothing was written into the damaged database";
    EXPECT_TRUE(copiesIn(home).isEmpty()) << "no partial copy is left behind";
}

// An import process killed half way leaves an intact database without any reading of that run.
TEST(CliImportTest, KilledImportLeavesNothingHalfDone) {
    const QString file =
        writeImportFile(QStringLiteral("big.nem.csv"), QStringLiteral("NMIBIG"), QDate(2010, 1, 1), 2500);
    const QString db = newDatabase(QStringLiteral("cli-kill"));
    QProcess p;
    p.start(QStringLiteral(OHMIX_CLI_PATH), {QStringLiteral("import"), file, QStringLiteral("--db"), db,
                                             QStringLiteral("--progress"), QStringLiteral("--no-backup")});
    ASSERT_TRUE(p.waitForStarted());
    // "stored" lines come while the run's transaction is open; "saved" only once it is committed.
    QString seen;
    while (!seen.contains(QLatin1String("stored ")) && p.state() == QProcess::Running) {
        p.waitForReadyRead(10000);
        seen += QString::fromUtf8(p.readAllStandardOutput());
    }
    ASSERT_EQ(p.state(), QProcess::Running)
        << "the import ended before it could be killed: " << seen.toStdString();
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
    EXPECT_EQ(s.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong(), 0);
    EXPECT_EQ(s.value(QStringLiteral("SELECT recsImported FROM readCycle")).toLongLong(), 0);
    s.close();

    // The cycle stays, and the same file can be imported again completely.
    const CliRun again =
        cli({QStringLiteral("import"), file, QStringLiteral("--db"), db, QStringLiteral("--no-backup")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
    // The meter made by the killed run keeps its default of importing the last day.
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong(), 2500 * 48);
    EXPECT_EQ(s.value(QStringLiteral("SELECT recsImported FROM readCycle")).toLongLong(), 2500 * 48);
}

// A new meter left the last day out while an existing meter with the default setting kept it, so
// one file gave two counts. A meter not in the database follows the setting of the meter the
// import creates for it.
TEST(CliImportTest, AnUnknownMeterImportsTheDaysAnExistingDefaultMeterDoes) {
    const QString file =
        writeImportFile(QStringLiteral("lastday.nem.csv"), QStringLiteral("NMILAST"), QDate(2022, 3, 1), 3);
    const struct {
        const char* what;
        const char* meter; // inserted before the import; empty: none
        int stored;
    } cases[] = {
        {"unknown meter", "", 144},
        {"existing meter with the default setting", "INSERT INTO meter(nmi) VALUES('NMILAST')", 144},
        {"existing meter that leaves its last day out",
         "INSERT INTO meter(nmi, excludeLastDay) VALUES('NMILAST', 1)", 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString db = newDatabase(QStringLiteral("cli-lastday"));
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
        if (*c.meter) {
            ASSERT_TRUE(s.exec(QLatin1String(c.meter)));
        }
        const CliRun r = cli({QStringLiteral("import"), file, QStringLiteral("--db"), db,
                              QStringLiteral("--no-backup"), QStringLiteral("--no-sql-record")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toInt(), c.stored);
        // The meter the import made imports the same days the next time.
        EXPECT_EQ(s.value(QStringLiteral("SELECT COALESCE(excludeLastDay, 0) FROM meter")).toInt(),
                  c.stored == 96 ? 1 : 0);
    }
}

QString newHome(const QString& name) {
    const QString home = TestHome::root() + QLatin1Char('/') + name;
    QDir().mkpath(home);
    return home;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The SQL record was written as the run went: on a full disk it was cut mid-statement while the
// import said it had succeeded. Here the disk is full for files beyond a size that the database
// stays below and the record does not (RLIMIT_FSIZE in the child, SIGXFSZ ignored).
TEST(CliImportTest, ARecordThatCannotBeWrittenIsReportedAndTheLastOneKept) {
    const QString file = writeImportFile(QStringLiteral("record-full.nem.csv"), QStringLiteral("NMIREC"),
                                         QDate(2021, 1, 1), 200);
    // Sizes of the database and the record of this file, taken from a run without a limit.
    const QString measureHome = newHome(QStringLiteral("record-measure"));
    const QString measured = newDatabase(QStringLiteral("cli-record-measure"));
    CliRun r = cli({QStringLiteral("import"), file, QStringLiteral("--db"), measured,
                    QStringLiteral("--home"), measureHome, QStringLiteral("--no-backup")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const qint64 databaseSize = QFileInfo(measured).size();
    const qint64 recordSize = QFileInfo(measureHome + QStringLiteral("/sql_out/read.sql")).size();
    ASSERT_GT(recordSize, databaseSize * 13 / 10) << "the limit must fall between the two";
    const rlim_t limit = rlim_t((databaseSize + recordSize) / 2);

    const QString home = newHome(QStringLiteral("record-full"));
    const QString record = home + QStringLiteral("/sql_out/read.sql");
    QDir().mkpath(QFileInfo(record).absolutePath());
    {
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the record of the import before\n");
    }
    const QString db = newDatabase(QStringLiteral("cli-record-full"));
    QProcess p;
    p.setChildProcessModifier([limit]() {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    p.start(QStringLiteral(OHMIX_CLI_PATH), {QStringLiteral("import"), file, QStringLiteral("--db"), db,
                                             QStringLiteral("--home"), home, QStringLiteral("--no-backup")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("9600 readings of NMI NMIREC imported"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("could not be written"))) << err.toStdString();
    EXPECT_EQ(fileBytes(record), QByteArray("the record of the import before\n"));
    EXPECT_EQ(filesIn(QFileInfo(record).absolutePath()), QStringList{QStringLiteral("read.sql")});
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toInt(), 200 * 48);
}

// Starts an import and kills it once `ready` holds.
void killImportWhen(const QStringList& args, const std::function<bool(const QString& output)>& ready) {
    QProcess p;
    p.start(QStringLiteral(OHMIX_CLI_PATH), args);
    ASSERT_TRUE(p.waitForStarted());
    QString seen;
    QElapsedTimer waited;
    waited.start();
    while (!ready(seen) && p.state() == QProcess::Running && waited.elapsed() < 60000) {
        p.waitForReadyRead(1);
        seen += QString::fromUtf8(p.readAllStandardOutput());
    }
    ASSERT_EQ(p.state(), QProcess::Running)
        << "the import ended before it could be killed: " << seen.toStdString();
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
}

// After a kill -9 the record held statements that were never committed.
TEST(CliImportTest, AKilledImportLeavesTheLastSqlRecordAsItWas) {
    const QString file = writeImportFile(QStringLiteral("record-kill.nem.csv"), QStringLiteral("NMIKILL"),
                                         QDate(2010, 1, 1), 2500);
    const QString home = newHome(QStringLiteral("record-kill"));
    const QString record = home + QStringLiteral("/sql_out/read.sql");
    QDir().mkpath(QFileInfo(record).absolutePath());
    {
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the record of the import before\n");
    }
    const QString db = newDatabase(QStringLiteral("cli-record-kill"));
    killImportWhen({QStringLiteral("import"), file, QStringLiteral("--db"), db, QStringLiteral("--home"),
                    home, QStringLiteral("--no-backup"), QStringLiteral("--progress")},
                   [](const QString& output) { return output.count(QLatin1String("stored ")) >= 2; });
    EXPECT_EQ(fileBytes(record), QByteArray("the record of the import before\n"));
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toInt(), 0);
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM meter")).toInt(), 0)
        << "the killed run made no meter";
}

// Every import left a full copy of the database: 40 imports, 40 copies. Only the newest copies
// taken before imports are kept (the setting, here 3); backups and other files are left alone.
TEST(CliImportTest, CopiesTakenBeforeImportsAreBounded) {
    ASSERT_TRUE(Settings().SetImportCopiesKept(3));
    const QString home = newHome(QStringLiteral("bounded"));
    const QString backups = home + QStringLiteral("/backups");
    QDir().mkpath(backups);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    const QStringList others{QStringLiteral("2020_01_01_Ohmix.MeterReadings.mrdb.bak"),
                             QStringLiteral("notes.txt")};
    for (const QString& name : others) {
        QFile f(backups + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString db = newDatabase(QStringLiteral("cli-bounded"));
    for (int i = 0; i < 5; ++i) {
        const QString file = writeImportFile(QStringLiteral("bounded%1.nem.csv").arg(i),
                                             QStringLiteral("NMIB"), QDate(2022, 1, 1).addDays(10 * i), 2);
        const CliRun r = cli({QStringLiteral("import"), file, QStringLiteral("--db"), db,
                              QStringLiteral("--home"), home, QStringLiteral("--no-sql-record")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    QStringList expected = others;
    for (int i = 2; i < 5; ++i)
        expected << QStringLiteral("%1_%2.mrdb").arg(day).arg(i);
    expected.sort();
    EXPECT_EQ(filesIn(backups), expected);
    // The newest copy was taken before the fifth import: it holds the four before it.
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(backups + QStringLiteral("/%1_4.mrdb").arg(day))));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readCycle")).toInt(), 4);
    Settings().SetText(Settings::ImportCopiesKeptName, QString());
}

// A copy killed half way left a 0-byte or cut database under a name Restore offers, and its
// journal. The copy is made under a name nothing offers, and the next copy clears what is left.
TEST(CliImportTest, AKilledCopyLeavesNothingThatPassesForADatabase) {
    const QString db = newDatabase(QStringLiteral("cli-copy-kill"));
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
        ASSERT_TRUE(s.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
            "INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh, periodType) "
            "SELECT 99, 99, printf('2000/01/%02d', i % 28 + 1), '0:30', i * 0.001, 'PEAK' FROM n")))
            << s.lastError().toStdString();
    }
    const QString home = newHome(QStringLiteral("copy-kill"));
    const QString backups = home + QStringLiteral("/backups");
    const QString target = DatabaseCopy::NextDatedName(backups, QDate::currentDate());
    const QString file =
        writeImportFile(QStringLiteral("copy-kill.nem.csv"), QStringLiteral("NMICOPY"), QDate(2022, 1, 1), 2);
    const QStringList args{QStringLiteral("import"), file, QStringLiteral("--db"),           db,
                           QStringLiteral("--home"), home, QStringLiteral("--no-sql-record")};
    killImportWhen(args,
                   [&](const QString&) { return QFileInfo::exists(DatabaseCopy::PartialName(target)); });
    EXPECT_FALSE(QFileInfo::exists(target)) << "no copy under a name Restore offers";
    AppFolders folders = AppFolders::ForApplicationFolder(home);
    for (const Backups::Copy& copy : Backups::List(folders))
        EXPECT_GT(QFileInfo(copy.path).size(), 0) << copy.path.toStdString();

    const CliRun r = cli(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(filesIn(backups), QStringList{QFileInfo(target).fileName()});
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(target)));
    EXPECT_EQ(s.value(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toInt(), 400000);
}

} // namespace
