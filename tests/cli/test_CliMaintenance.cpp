#include "core/AppFolders.h"
#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/MeterImport.h"
#include "tests/import/ImportFileFixture.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 readingsIn(const QString& file) {
    TOdbcSession s;
    if (!s.open(TestHome::sqliteConnectionString(file)))
        return -1;
    return s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong();
}

// An application folder that has been used: its three databases made as the start-up makes them,
// and one meter in the working database.
struct UsedHome {
    explicit UsedHome(const QString& name)
        : home(TestHome::root() + QLatin1Char('/') + name), database(home + QStringLiteral("/database")),
          working(database + QStringLiteral("/MeterReadings.mrdb")) {
        for (const DatabaseFileResult& r : EnsureDatabaseFiles(database))
            EXPECT_NE(r.outcome, DatabaseFileResult::Refused) << r.result.text.toStdString();
        TOdbcSession s;
        EXPECT_TRUE(s.open(TestHome::sqliteConnectionString(working)));
        EXPECT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES('NEM1201')")));
    }
    QStringList files(const QString& folder) const {
        return QDir(home + QLatin1Char('/') + folder).entryList(QDir::Files);
    }
    QString home, database, working;
};

// A second program that holds the database lock of a working database until its input ends or it
// is killed.
class LockHolder {
public:
    explicit LockHolder(const QString& databaseFile) {
        m_process.start(QStringLiteral(OHMIX_LOCK_HOLDER_PATH), {databaseFile});
        m_process.waitForStarted();
        while (!m_said.contains('\n') && m_process.waitForReadyRead(20000))
            m_said += m_process.readAllStandardOutput();
    }
    ~LockHolder() {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
    bool holds() const { return m_said.startsWith("locked"); }
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_said;
};

TEST(CliMaintenanceTest, BackupRestoreAndVacuumReportWhatTheyDid) {
    const QString home = TestHome::root() + QStringLiteral("/cli-home");
    const QString working = home + QStringLiteral("/database/MeterReadings.mrdb");
    QDir().mkpath(home + QStringLiteral("/database"));

    CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("MeterReadings.mrdb"))) << r.err.toStdString();

    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(working)));
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES('NEM1201')")));
    }
    r = cli({QStringLiteral("backup"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList backups = QDir(home + QStringLiteral("/backups")).entryList({QStringLiteral("*.bak")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(r.out.contains(backups.first()));

    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(working)));
        ASSERT_TRUE(s.exec(QStringLiteral("DELETE FROM meter")));
    }
    r = cli({QStringLiteral("restore"), home + QStringLiteral("/backups/") + backups.first(),
             QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("before-restore")));
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(working)));
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM meter")).toInt(), 1);
    s.close();

    r = cli({QStringLiteral("restore"), working, QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String(".bak")));

    r = cli({QStringLiteral("vacuum"), QStringLiteral("--db"), working});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("rebuilt")));

    // A ";" would cut the connection text and open the file named before it.
    const QString cut = working + QStringLiteral(";copy.mrdb");
    QFile::copy(working, cut);
    r = cli({QStringLiteral("vacuum"), QStringLiteral("--db"), cut});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("contains a \";\""))) << r.err.toStdString();
}

// Backup, restore, vacuum and import of one database exclude each other across programs: while
// another program holds the database, each command says it is busy and changes nothing. A lock left
// by a killed program does not block.
TEST(CliDatabaseLockTest, CommandsRefuseWhileAnotherProgramHoldsTheDatabase) {
    const UsedHome h(QStringLiteral("lock-home"));
    CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString backup = h.home + QStringLiteral("/backups/") + h.files(QStringLiteral("backups")).first();
    const QString importFile =
        writeImportFile(QStringLiteral("lock.nem.csv"), QStringLiteral("NEM1201"), QDate(2021, 1, 1), 3);
    const QStringList home{QStringLiteral("--home"), h.home};
    const struct {
        const char* name;
        QStringList args;
    } commands[] = {
        {"backup", QStringList{QStringLiteral("backup")} + home},
        {"restore", QStringList{QStringLiteral("restore"), backup} + home},
        {"vacuum", QStringList{QStringLiteral("vacuum"), QStringLiteral("--db"), h.working}},
        {"import",
         QStringList{QStringLiteral("import"), importFile, QStringLiteral("--import-last-day")} + home},
        {"import-weather",
         QStringList{QStringLiteral("import-weather"),
                     TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv"))} +
             home},
    };

    LockHolder holder(h.working);
    ASSERT_TRUE(holder.holds());
    const QByteArray before = fileBytes(h.working);
    const QByteArray backupBefore = fileBytes(backup);
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        r = cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("busy"))) << r.err.toStdString();
        EXPECT_EQ(fileBytes(h.working), before);
        EXPECT_EQ(h.files(QStringLiteral("backups")), QStringList{QFileInfo(backup).fileName()});
        EXPECT_EQ(fileBytes(backup), backupBefore);
        EXPECT_TRUE(h.files(QStringLiteral("Bakups")).isEmpty());
    }

    holder.kill(); // its lock file stays behind
    ASSERT_FALSE(QDir(h.database).entryList({QStringLiteral("*.lock")}).isEmpty());
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        r = cli(c.args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
    EXPECT_EQ(readingsIn(h.working), 3 * 48);
    TOdbcSession working;
    ASSERT_TRUE(working.open(TestHome::sqliteConnectionString(h.working)));
    EXPECT_EQ(working.value(QStringLiteral("SELECT COUNT(*) FROM weather")).toInt(), 31);
    EXPECT_TRUE(QDir(h.database).entryList({QStringLiteral("*.lock")}).isEmpty());
}

// The case the lock is for: a restore started while an import is storing its readings would swap
// the file under the import, whose readings then go into the file that is replaced.
TEST(CliDatabaseLockTest, ARestoreDuringAnImportIsRefusedAndTheImportKept) {
    const UsedHome h(QStringLiteral("import-home"));
    CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString backup = h.home + QStringLiteral("/backups/") + h.files(QStringLiteral("backups")).first();
    const QString importFile =
        writeImportFile(QStringLiteral("during.nem.csv"), QStringLiteral("NEM1201"), QDate(2021, 1, 1), 20);

    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setConnectionString(TestHome::sqliteConnectionString(h.working));
    db.setConnected(true);
    MeterImport::Options options;
    options.importLastDay = true;
    options.databaseFile = h.working;
    options.backupFolder = AppFolders::ForApplicationFolder(h.home).backupsFolder;
    options.progressIntervalMs = 0;
    CliRun during;
    bool tried = false;
    const MeterImport::Result result =
        MeterImport::ImportMeterFile(db, importFile, options, [&](const MeterImport::Progress& p) {
            if (!tried && !p.finished && p.stored > 0) {
                tried = true;
                during = cli({QStringLiteral("restore"), backup, QStringLiteral("--home"), h.home});
            }
            return true;
        });
    ASSERT_TRUE(tried);
    EXPECT_EQ(during.code, 1);
    EXPECT_TRUE(during.err.contains(QLatin1String("busy")))
        << during.err.toStdString() << during.out.toStdString();
    ASSERT_EQ(result.outcome, MeterImport::Outcome::Imported) << result.message.text.toStdString();
    EXPECT_EQ(readingsIn(h.working), 20 * 48);

    // Once the import has ended, the restore goes ahead and keeps what it replaced.
    r = cli({QStringLiteral("restore"), backup, QStringLiteral("--home"), h.home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readingsIn(h.working), 0);
    const QStringList kept =
        QDir(h.home + QStringLiteral("/backups")).entryList({QStringLiteral("*before-restore*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readingsIn(h.home + QStringLiteral("/backups/") + kept.first()), 20 * 48);
}

// With the working database deleted, no command makes a new, empty one by connecting to it (the
// driver would), copies it, or reports work done on it.
TEST(CliMissingDatabaseTest, NoCommandCreatesAMissingWorkingDatabase) {
    const UsedHome h(QStringLiteral("missing-home"));
    TestHome::registerDataSource(QStringLiteral("ohmix"), h.working);
    const QString importFile =
        writeImportFile(QStringLiteral("missing.nem.csv"), QStringLiteral("NEM1201"), QDate(2021, 1, 1), 3);
    ASSERT_TRUE(QFile::remove(h.working));
    const QStringList home{QStringLiteral("--home"), h.home};
    const struct {
        const char* name;
        QStringList args;
    } commands[] = {
        {"import", QStringList{QStringLiteral("import"), importFile} + home},
        {"vacuum", QStringList{QStringLiteral("vacuum")} + home},
        {"vacuum --db", QStringList{QStringLiteral("vacuum"), QStringLiteral("--db"), h.working}},
        {"backup", QStringList{QStringLiteral("backup")} + home},
        {"import-weather",
         QStringList{QStringLiteral("import-weather"),
                     TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv"))} +
             home},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("MeterReadings.mrdb"))) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String("rebuilt"))) << r.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(h.working));
        EXPECT_TRUE(h.files(QStringLiteral("Bakups")).isEmpty());
        EXPECT_TRUE(h.files(QStringLiteral("backups")).isEmpty());
    }
    ShellTest::removeUserDataSources();
}

// What the tester saw: a backup less 100 bytes restored with exit 0; an emptied working database
// backed up over the day's good backup with exit 0.
TEST(CliMaintenanceTest, DamagedFilesAreNeitherRestoredNorBackedUp) {
    const UsedHome h(QStringLiteral("damaged-home"));
    CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString backup = h.home + QStringLiteral("/backups/") + h.files(QStringLiteral("backups")).first();
    const QByteArray good = fileBytes(backup);
    const QString cut = h.home + QStringLiteral("/cut.bak");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good.left(good.size() - 100));
    }
    const QByteArray working = fileBytes(h.working);
    r = cli({QStringLiteral("restore"), cut, QStringLiteral("--home"), h.home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("cut short"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(h.working), working);

    ASSERT_TRUE(QFile::resize(h.working, 0));
    r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("empty"))) << r.err.toStdString();
    EXPECT_EQ(fileBytes(backup), good);
}

// restore --list offers what the Restore window offers: the backups, and the copies taken before
// imports in the backups folder and in the "Bakups" folder of earlier versions; each restores.
TEST(CliMaintenanceTest, RestoreListsAndTakesTheCopiesOfBothFolders) {
    const QString home = TestHome::root() + QStringLiteral("/cli-restore-list");
    const AppFolders folders = AppFolders::ForApplicationFolder(home);
    CliRun r = cli({QStringLiteral("restore"), QStringLiteral("--list"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("There are no backups in \"%1\".\n").arg(folders.backupsFolder));

    auto setMeter = [&](const char* nmi) {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
        ASSERT_TRUE(s.exec(QStringLiteral("DELETE FROM meter")));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES(?)"), {QString::fromLatin1(nmi)}));
    };
    QDir().mkpath(folders.databaseFolder);
    setMeter("NMIEARLIER");
    const QString earlier =
        DatabaseCopy::NextDatedName(Backups::EarlierImportCopiesFolder(folders), QDate(2023, 1, 2));
    ASSERT_TRUE(DatabaseCopy::CopyDatabase(folders.workingDatabaseFile, earlier).ok());
    setMeter("NMIBACKUP");
    ASSERT_EQ(cli({QStringLiteral("backup"), QStringLiteral("--home"), home}).code, 0);
    setMeter("NMINOW");

    r = cli({QStringLiteral("restore"), QStringLiteral("--list"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\tBackup\t") + folders.backupsFolder))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tCopy before an import\t") + earlier))
        << lines[1].toStdString();

    r = cli({QStringLiteral("restore"), earlier, QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
    EXPECT_EQ(s.value(QStringLiteral("SELECT nmi FROM meter")).toString(), QStringLiteral("NMIEARLIER"));
    s.close();

    for (const QStringList& wrong :
         {QStringList{QStringLiteral("restore")},
          QStringList{QStringLiteral("restore"), QStringLiteral("--list"), earlier}}) {
        r = cli(wrong + QStringList{QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(QLatin1String("Usage: ohmix-cli restore FILE"))) << r.err.toStdString();
    }
}

// What the tester saw: a second backup on the same day replaced the first. Each backup now has
// a name of its own with its date and time; the backups folder keeps the newest (setting
// "backupsKept"), and the copies kept before restores are bounded the same way. A restore keeps
// the working database's file mode.
TEST(CliMaintenanceTest, BackupsAreNeverOverwrittenAndTheNewestAreKept) {
    const UsedHome h(QStringLiteral("kept-home"));
    QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
        .setValue(QStringLiteral("ohmix/backupsKept"), QStringLiteral("2"));
    const QRegularExpression backupName(
        QStringLiteral("^\\d{4}_\\d{2}_\\d{2}_\\d{6}_Ohmix\\.MeterReadings\\.mrdb\\.bak(\\.\\d+)?$"));
    QStringList made;
    for (const char* nmi : {"NEM1202", "NEM1203", "NEM1204"}) {
        {
            TOdbcSession s;
            ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(h.working)));
            ASSERT_TRUE(
                s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES(?)"), {QString::fromLatin1(nmi)}));
        }
        const CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList now = h.files(QStringLiteral("backups"));
        for (const QString& name : now)
            EXPECT_TRUE(backupName.match(name).hasMatch()) << name.toStdString();
        for (const QString& name : now)
            if (!made.contains(name))
                made << name;
        EXPECT_EQ(now.size(), std::min<qsizetype>(made.size(), 2));
    }
    ASSERT_EQ(made.size(), 3) << "each backup has a name of its own";
    QStringList kept = h.files(QStringLiteral("backups"));
    EXPECT_EQ(kept, (QStringList{made[1], made[2]}));
    // Each keeps what the database held when it was taken.
    EXPECT_EQ(cli({QStringLiteral("restore"), QStringLiteral("--list"), QStringLiteral("--home"), h.home})
                  .out.count(QLatin1String("\tBackup\t")),
              2);

    ASSERT_TRUE(QFile::setPermissions(h.working, QFile::ReadOwner | QFile::WriteOwner));
    for (int i = 0; i < 3; ++i) {
        const CliRun r = cli({QStringLiteral("restore"), h.home + QStringLiteral("/backups/") + made[1],
                              QStringLiteral("--home"), h.home});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(QFileInfo(h.working).permissions() & QFile::Permissions(0x7077),
                  QFile::ReadOwner | QFile::WriteOwner);
    }
    kept = h.files(QStringLiteral("backups"));
    EXPECT_EQ(kept.filter(QStringLiteral(".before-restore.bak")).size(), 2) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept.contains(made[1]) && kept.contains(made[2])) << kept.join(' ').toStdString();
    QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
        .remove(QStringLiteral("ohmix/backupsKept"));
}

// A number of copies to keep that is not one (0, negative, huge, a word) is told and removes
// nothing; it is never quietly replaced by another number.
TEST(CliMaintenanceTest, AnInvalidNumberOfCopiesKeptIsToldAndRemovesNothing) {
    const UsedHome h(QStringLiteral("invalid-kept-home"));
    QSettings settings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    int backups = 0;
    for (const char* text : {"0", "-3", "100000", "ten"}) {
        SCOPED_TRACE(text);
        settings.setValue(QStringLiteral("ohmix/backupsKept"), QString::fromLatin1(text));
        settings.setValue(QStringLiteral("ohmix/importCopiesKept"), QString::fromLatin1(text));
        settings.sync();
        CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
        EXPECT_TRUE(r.err.contains(QStringLiteral("\"backupsKept\""))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\"%1\"").arg(QLatin1String(text)))) << r.err.toStdString();
        EXPECT_EQ(h.files(QStringLiteral("backups")).filter(QStringLiteral(".bak")).size(), ++backups);
        r = cli({QStringLiteral("import-weather"),
                 TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")),
                 QStringLiteral("--home"), h.home});
        EXPECT_TRUE(r.err.contains(QStringLiteral("\"importCopiesKept\""))) << r.err.toStdString();
    }
    settings.remove(QStringLiteral("ohmix/backupsKept"));
    settings.remove(QStringLiteral("ohmix/importCopiesKept"));
}

// The busy message names the lock file, when it was made and by which program; the same database
// reached through a symbolic link takes the same lock. A lock whose program runs is not cleared.
TEST(CliDatabaseLockTest, TheBusyMessageNamesTheLockAndALinkTakesTheSameLock) {
    const UsedHome h(QStringLiteral("link-home"));
    const QString link = TestHome::root() + QStringLiteral("/link-to-working.mrdb");
    ASSERT_TRUE(QFile::link(h.working, link));
    LockHolder holder(h.working);
    ASSERT_TRUE(holder.holds());
    const QString lockFile = h.database + QStringLiteral("/Ohmix.lock");
    const QByteArray before = fileBytes(h.working);
    CliRun r = cli({QStringLiteral("vacuum"), QStringLiteral("--db"), link});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("busy"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(lockFile)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("test_database_lock_holder"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"))))
        << r.err.toStdString();
    EXPECT_EQ(fileBytes(h.working), before);

    r = cli({QStringLiteral("unlock"), QStringLiteral("--db"), link, QStringLiteral("--yes")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(QFileInfo::exists(lockFile));
}

// A lock file whose owner cannot be known (empty, unreadable as a lock, made on another machine)
// once made every command say "busy" for ever. It is told as possibly left over, and "unlock
// --yes" clears it.
TEST(CliDatabaseLockTest, ALockWhoseOwnerCannotBeKnownIsToldAndCanBeCleared) {
    const UsedHome h(QStringLiteral("left-over-home"));
    const QString lockFile = h.database + QStringLiteral("/Ohmix.lock");
    const struct {
        const char* what;
        QByteArray content;
        const char* program;
    } cases[] = {
        {"empty", QByteArray(), "an unknown program"},
        {"garbage", QByteArray("\x01\x02 not a lock"), "an unknown program"},
        {"another machine", QByteArray("4242\nohmix\nanother-machine\n"), "another-machine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.content);
        }
        CliRun r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(lockFile)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.program))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("left over"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String("ohmix-cli unlock"))) << r.err.toStdString();

        r = cli({QStringLiteral("unlock"), QStringLiteral("--home"), h.home});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String("--yes"))) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(lockFile));
        r = cli({QStringLiteral("unlock"), QStringLiteral("--home"), h.home, QStringLiteral("--yes")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(lockFile));
        r = cli({QStringLiteral("backup"), QStringLiteral("--home"), h.home});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
    }
}

} // namespace
