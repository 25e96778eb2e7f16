#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/Maintenance.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The page size of an SQLite file's header (bytes 16 and 17, big-endian; 1 stands for 65536).
int pageSizeOf(const QByteArray& file) {
    const int size = (uchar(file.at(16)) << 8) | uchar(file.at(17));
    return size == 1 ? 65536 : size;
}

int rootPageOf(const QString& file, const QString& table) {
    TOdbcSession s;
    if (!s.open(TestHome::sqliteConnectionString(file)))
        return -1;
    return s
        .value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"),
               {table})
        .toInt();
}

// A working database with one meter, two read cycles and their readings.
class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TestHome::root() + QStringLiteral("/maint-%1").arg(++counter);
        QDir().mkpath(folder + QStringLiteral("/database"));
        working = folder + QStringLiteral("/database/MeterReadings.mrdb");
        backups = folder + QStringLiteral("/backups");
        db.setDSNLessConnection(true);
        db.setConnectionString(TestHome::sqliteConnectionString(working));
        db.setConnected(true);
        TOdbcSession s(db);
        ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(id, nmi, address) VALUES(1, 'NEM1201', ?)"),
                           {QStringLiteral("7 O'Connell St")}));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(id, nmi) VALUES(2, 'NEM1202')")));
        ASSERT_TRUE(s.exec(
            QStringLiteral("INSERT INTO readCycle(id, nmiId, dateFrom, dateTo, recsImported) VALUES "
                           "(10, 1, '2021/01/01', '2021/01/31', 3), (11, 1, '2021/02/01', '2021/02/28', 2), "
                           "(12, 2, '2021/01/01', '2021/01/31', 1)")));
        ASSERT_TRUE(
            s.exec(QStringLiteral("INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh) VALUES "
                                  "(1, 10, '2021/01/01', '0:30', 1), (1, 10, '2021/01/01', '1:00', 1), "
                                  "(1, 10, '2021/01/01', '1:30', 1), (1, 11, '2021/02/01', '0:30', 1), "
                                  "(1, 11, '2021/02/01', '1:00', 1), (2, 12, '2021/01/01', '0:30', 1)")));
    }
    void TearDown() override { Settings().SetText(Settings::BackupsKeptName, QString()); }
    int count(const QString& sql) { return db.GetIntValue(sql); }

    static inline int counter = 0;
    QString folder, working, backups;
    TKorvelODBConnect db;
};

// Backups are never written over: each carries the date and time it was taken (a second one in the
// same second gets a number), and the folder keeps the newest (setting "backupsKept"), the backups
// of earlier versions, named by the day alone, counted as the oldest of their day. Copies taken
// before imports are not backups and stay.
TEST_F(MaintenanceTest, BackupsAreNeverOverwrittenAndTheFolderKeepsTheNewest) {
    const QDateTime at(QDate(2011, 8, 15), QTime(10, 30, 5));
    EXPECT_EQ(Backups::BackupName(working, at),
              QStringLiteral("2011_08_15_103005_Ohmix.MeterReadings.mrdb.bak"));
    QDir().mkpath(backups);
    const QString earlier = backups + QStringLiteral("/2011_08_15_Ohmix.MeterReadings.mrdb.bak");
    const QString importCopy = backups + QStringLiteral("/2011_08_01_0.mrdb");
    for (const QString& file : {earlier, importCopy})
        ASSERT_TRUE(DatabaseCopy::CopyDatabase(working, file).ok());
    ASSERT_TRUE(Settings().SetBackupsKept(3));

    const Maintenance::CopyResult first = Maintenance::BackupDatabase(working, backups, at);
    ASSERT_TRUE(first.result.ok()) << first.result.text.toStdString();
    EXPECT_EQ(first.result.caption, Maintenance::kBackupCaption);
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM readings WHERE periodId = 12"), true));
    const Maintenance::CopyResult second = Maintenance::BackupDatabase(working, backups, at);
    ASSERT_TRUE(second.result.ok()) << second.result.text.toStdString();
    EXPECT_NE(first.file, second.file);
    EXPECT_TRUE(second.file.endsWith(QLatin1String("2011_08_15_103005_Ohmix.MeterReadings.mrdb.bak.1")));
    const auto readingsIn = [](const QString& file) {
        TOdbcSession s;
        s.open(TestHome::sqliteConnectionString(file));
        return s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toInt();
    };
    EXPECT_EQ(readingsIn(first.file), 6);
    EXPECT_EQ(readingsIn(second.file), 5);
    EXPECT_TRUE(QFileInfo::exists(earlier)) << "three backups: none removed yet";

    const Maintenance::CopyResult third = Maintenance::BackupDatabase(working, backups, at.addSecs(60));
    ASSERT_TRUE(third.result.ok()) << third.result.text.toStdString();
    EXPECT_EQ(QDir(backups).entryList(QDir::Files),
              (QStringList{QStringLiteral("2011_08_01_0.mrdb"), QFileInfo(first.file).fileName(),
                           QFileInfo(second.file).fileName(), QFileInfo(third.file).fileName()}));

    QFile::remove(working);
    const Maintenance::CopyResult none = Maintenance::BackupDatabase(working, backups, at);
    EXPECT_FALSE(none.result.ok());
    EXPECT_TRUE(none.result.text.contains(QLatin1String("MeterReadings.mrdb")));
}

// A number of backups to keep that is not one is told with the setting's name and its text, and
// removes nothing.
TEST_F(MaintenanceTest, AnUnreadableNumberOfBackupsKeptIsToldAndRemovesNothing) {
    const QDateTime at(QDate(2011, 8, 15), QTime(10, 30, 5));
    int made = 0;
    for (const char* text : {"0", "-2", "1001", "99999999999", "ten", "2.5"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Settings().SetText(Settings::BackupsKeptName, QString::fromLatin1(text)));
        EXPECT_FALSE(Settings().BackupsKept().readable);
        const Maintenance::CopyResult r = Maintenance::BackupDatabase(working, backups, at.addSecs(++made));
        EXPECT_EQ(r.result.kind, MessageKind::Warning);
        EXPECT_TRUE(r.result.text.contains(QStringLiteral("\"backupsKept\""))) << r.result.text.toStdString();
        EXPECT_TRUE(r.result.text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(text))));
        EXPECT_TRUE(QFileInfo::exists(r.file));
        EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), made);
    }
    ASSERT_TRUE(Settings().SetText(Settings::BackupsKeptName, QStringLiteral(" 2 ")));
    EXPECT_EQ(Settings().BackupsKept().value, 2);
    EXPECT_TRUE(Maintenance::BackupDatabase(working, backups, at.addSecs(60)).result.ok());
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 2);
}

// A restore gives the database it swaps in the working database's file mode, and the copies kept
// before restores are bounded as the backups are.
TEST_F(MaintenanceTest, RestoreKeepsTheFileModeAndTheNewestCopiesKeptBeforeRestores) {
    const QDateTime at(QDate(2021, 3, 1), QTime(9, 0));
    const Maintenance::CopyResult backup = Maintenance::BackupDatabase(working, backups, at);
    ASSERT_TRUE(backup.result.ok()) << backup.result.text.toStdString();
    ASSERT_TRUE(QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(Settings().SetBackupsKept(2));
    for (int i = 1; i <= 3; ++i) {
        const Maintenance::CopyResult r =
            Maintenance::RestoreDatabase(backup.file, working, backups, at.addSecs(i));
        ASSERT_TRUE(r.result.ok()) << r.result.text.toStdString();
        EXPECT_EQ(r.result.caption, Maintenance::kRestoreCaption);
        // The owner's, the group's and the others' bits (the "user" bits repeat the owner's).
        EXPECT_EQ(QFileInfo(working).permissions() & QFile::Permissions(0x7077),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }
    const QStringList kept = QDir(backups).entryList({QStringLiteral("*.before-restore.bak*")}, QDir::Files);
    EXPECT_EQ(kept,
              (QStringList{QStringLiteral("2021_03_01_090002_Ohmix.MeterReadings.mrdb.before-restore.bak"),
                           QStringLiteral("2021_03_01_090003_Ohmix.MeterReadings.mrdb.before-restore.bak")}));
    EXPECT_TRUE(QFileInfo::exists(backup.file));
}

TEST_F(MaintenanceTest, RestoreKeepsASafetyCopyAndRefusesWhatIsNotOurs) {
    const QDateTime day(QDate(2021, 3, 1), QTime(10, 0));
    const Maintenance::CopyResult backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.result.ok());
    // ".bak" in the middle of the name still names a backup.
    const QString chosen = backup.file + QStringLiteral(".old");
    ASSERT_TRUE(QFile::rename(backup.file, chosen));
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM readings"), true));

    const Maintenance::CopyResult restored = Maintenance::RestoreDatabase(chosen, working, backups, day);
    ASSERT_TRUE(restored.result.ok()) << restored.result.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
    EXPECT_TRUE(restored.file.endsWith(
        QLatin1String("2021_03_01_100000_Ohmix.MeterReadings.mrdb.before-restore.bak")));
    TKorvelODBConnect safety;
    safety.setDSNLessConnection(true);
    safety.setConnectionString(TestHome::sqliteConnectionString(restored.file));
    safety.setConnected(true);
    EXPECT_EQ(safety.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM readings")), 0); // the replaced state
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("SELECT address FROM meter WHERE id = 1")),
              QStringLiteral("7 O'Connell St"));

    // Refusals leave the working database as it was.
    const QByteArray before = [&] {
        QFile f(working);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString notes = backups + QStringLiteral("/notes.bak");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    const QString otherDb = backups + QStringLiteral("/other.bak");
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(otherDb)));
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE stuff(a)")));
    }
    const struct {
        QString file;
        const char* reason;
    } refusals[] = {
        {chosen.left(chosen.indexOf(QLatin1String(".bak"))), "not a backup file"},
        {notes, "not a database file"},
        {otherDb, "not an Ohmix database"},
    };
    for (const auto& r : refusals) {
        const Maintenance::CopyResult o = Maintenance::RestoreDatabase(r.file, working, backups, day);
        EXPECT_FALSE(o.result.ok());
        EXPECT_TRUE(o.result.text.contains(QLatin1String(r.reason))) << o.result.text.toStdString();
    }
    const QByteArray after = [&] {
        QFile f(working);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(before, after);
}

TEST_F(MaintenanceTest, RestoreRefusesABackupWhosePathTheConnectionWouldCut) {
    const QDateTime day(QDate(2021, 3, 1), QTime(10, 0));
    const Maintenance::CopyResult backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.result.ok());
    // "old" is another database of the program without readings; "old;1.bak" is the real backup,
    // whose connection text would name "old".
    const QString other = backups + QStringLiteral("/old");
    ASSERT_TRUE(QFile::copy(backup.file, other));
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(other)));
        ASSERT_TRUE(s.exec(QStringLiteral("DELETE FROM readings")));
    }
    const QString chosen = backups + QStringLiteral("/old;1.bak");
    ASSERT_TRUE(QFile::rename(backup.file, chosen));

    const Maintenance::CopyResult o = Maintenance::RestoreDatabase(chosen, working, backups, day);
    EXPECT_FALSE(o.result.ok());
    EXPECT_TRUE(o.result.text.contains(QLatin1String("\";\""))) << o.result.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
}

// Damaged or foreign backups are refused before anything is swapped, with a reason that says what
// is wrong; the working database stays as it was.
TEST_F(MaintenanceTest, RestoreChecksTheBackupBeforeItReplacesAnything) {
    const QDateTime day(QDate(2021, 3, 1), QTime(10, 0));
    const Maintenance::CopyResult backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.result.ok()) << backup.result.text.toStdString();
    const QByteArray good = fileBytes(backup.file);
    const int pageSize = pageSizeOf(good);
    ASSERT_GT(good.size(), 4 * pageSize);
    const int readingsPage = rootPageOf(backup.file, QStringLiteral("readings"));
    ASSERT_GT(readingsPage, 1);

    const QString foreign = backups + QStringLiteral("/foreign.mrdb");
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(foreign)));
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE stuff(a)")));
    }
    const QString newer = backups + QStringLiteral("/newer.mrdb");
    ASSERT_TRUE(QFile::copy(backup.file, newer));
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(newer)));
        ASSERT_TRUE(s.exec(QStringLiteral("PRAGMA user_version = %1")
                               .arg(LatestSchemaVersion(SchemaKind::MeterReadings) + 1)));
    }
    QByteArray damaged = good;
    damaged.replace((readingsPage - 1) * pageSize, 64, QByteArray(64, '\xff'));
    const struct {
        const char* what;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"100 bytes short", good.left(good.size() - 100), "cut short"},
        {"cut at a page boundary", good.left(good.size() / pageSize / 2 * pageSize), "cut short"},
        {"header only", good.left(100), "cut short"},
        {"empty", QByteArray(), "empty"},
        {"a page overwritten", damaged, "damaged"},
        {"another program's database", fileBytes(foreign), "not an Ohmix database"},
        {"made by a newer Ohmix", fileBytes(newer), "newer"},
    };
    db.ExecDirect(QStringLiteral("DELETE FROM readings WHERE periodId = 12"), true);
    const QByteArray before = fileBytes(working);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString chosen = backups + QStringLiteral("/case.bak");
        writeBytes(chosen, c.content);
        const Maintenance::CopyResult o = Maintenance::RestoreDatabase(chosen, working, backups, day);
        EXPECT_FALSE(o.result.ok());
        EXPECT_TRUE(o.result.text.contains(QLatin1String(c.reason))) << o.result.text.toStdString();
        EXPECT_TRUE(o.result.text.contains(QLatin1String("case.bak"))) << o.result.text.toStdString();
        EXPECT_EQ(fileBytes(working), before);
        EXPECT_FALSE(QFileInfo::exists(working + QStringLiteral(".restoring")));
    }
    // The sound backup is still taken, and the restored database passes the check.
    const Maintenance::CopyResult o = Maintenance::RestoreDatabase(backup.file, working, backups, day);
    ASSERT_TRUE(o.result.ok()) << o.result.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// A working database that is not one of ours (emptied, foreign, damaged) is not backed up, and the
// good backup of the day stays as it was.
TEST_F(MaintenanceTest, BackupRefusesAWorkingDatabaseThatIsNotSoundAndKeepsTheGoodBackup) {
    const QDateTime day(QDate(2021, 3, 1), QTime(10, 0));
    const Maintenance::CopyResult first = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(first.result.ok()) << first.result.text.toStdString();
    const QByteArray goodBackup = fileBytes(first.file);
    const QByteArray goodWorking = fileBytes(working);
    const int pageSize = pageSizeOf(goodWorking);
    QByteArray damaged = goodWorking;
    const int readingsPage = rootPageOf(working, QStringLiteral("readings"));
    damaged.replace((readingsPage - 1) * pageSize, 64, QByteArray(64, '\xff'));
    const QString foreign = folder + QStringLiteral("/foreign.mrdb");
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(foreign)));
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE stuff(a)")));
    }
    const struct {
        const char* what;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"emptied", QByteArray(), "empty"},
        {"another program's database", fileBytes(foreign), "not an Ohmix database"},
        {"cut short", goodWorking.left(goodWorking.size() - 100), "cut short"},
        {"a page overwritten", damaged, "damaged"},
        {"a text file", QByteArray("meter,readings\n"), "not a database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(working, c.content);
        const Maintenance::CopyResult o = Maintenance::BackupDatabase(working, backups, day);
        EXPECT_FALSE(o.result.ok());
        EXPECT_TRUE(o.result.text.contains(QLatin1String(c.reason))) << o.result.text.toStdString();
        EXPECT_TRUE(o.result.text.contains(QLatin1String("MeterReadings.mrdb")))
            << o.result.text.toStdString();
        EXPECT_EQ(fileBytes(first.file), goodBackup);
        EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{QFileInfo(first.file).fileName()});
        EXPECT_EQ(fileBytes(working), c.content); // a refused backup leaves the working file alone too
    }
}

// Restoring is how a damaged working database is mended, and a backup of an earlier version is
// brought up to this version's schema on the way in.
TEST_F(MaintenanceTest, RestoreReplacesADamagedWorkingDatabaseAndBringsAnOlderBackupUpToDate) {
    const QDateTime day(QDate(2021, 3, 1), QTime(10, 0));
    const Maintenance::CopyResult backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.result.ok()) << backup.result.text.toStdString();
    {
        // The backup as an earlier version left it: no schema version, no Months table.
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(backup.file)));
        ASSERT_TRUE(s.exec(QStringLiteral("DROP TABLE Months")));
        ASSERT_TRUE(s.exec(QStringLiteral("PRAGMA user_version = 0")));
    }
    QByteArray damaged = fileBytes(working);
    damaged.replace((rootPageOf(working, QStringLiteral("readings")) - 1) * pageSizeOf(damaged), 64,
                    QByteArray(64, '\xff'));
    writeBytes(working, damaged);

    const Maintenance::CopyResult o = Maintenance::RestoreDatabase(backup.file, working, backups, day);
    ASSERT_TRUE(o.result.ok()) << o.result.text.toStdString();
    EXPECT_EQ(fileBytes(o.file), damaged); // what it replaced is kept as it was
    EXPECT_TRUE(Maintenance::CheckProgramDatabase(working).isEmpty())
        << Maintenance::CheckProgramDatabase(working).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Months")), 12);
    EXPECT_EQ(count(QStringLiteral("PRAGMA user_version")), LatestSchemaVersion(SchemaKind::MeterReadings));
}

TEST_F(MaintenanceTest, PurgeKeepsTheCycleAndVacuumRuns) {
    const TResult purge = Maintenance::PurgeReadCycle(db, 10);
    ASSERT_TRUE(purge.ok()) << purge.text.toStdString();
    EXPECT_EQ(purge.text, QStringLiteral("3 reading(s) purged."));
    EXPECT_EQ(purge.caption, Maintenance::kPurgeCaption);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = 10")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT recsImported FROM readCycle WHERE id = 10")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 3);
    EXPECT_TRUE(Maintenance::VacuumDatabase(db).ok());
}

TEST_F(MaintenanceTest, DeletingAMeterIsAllOrNothing) {
    // A refusing trigger on the last statement: nothing of the meter may go.
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON meter WHEN OLD.id = 1 "
                                             "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
                              false));
    TResult o = Maintenance::DeleteMeter(db, 1);
    EXPECT_FALSE(o.ok());
    EXPECT_EQ(o.caption, QStringLiteral("Meter not deleted"));
    EXPECT_TRUE(o.text.contains(QLatin1String("nothing was changed")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE meterId = 1")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle WHERE nmiId = 1")), 2);

    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DROP TRIGGER keep"), false));
    o = Maintenance::DeleteMeter(db, 1);
    ASSERT_TRUE(o.ok()) << o.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 1);
}

} // namespace
