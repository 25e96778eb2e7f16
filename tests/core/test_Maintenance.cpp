#include "core/Maintenance.h"
#include "core/Schema.h"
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
    int count(const QString& sql) { return db.GetIntValue(sql); }

    static inline int counter = 0;
    QString folder, working, backups;
    TKorvelODBConnect db;
};

TEST_F(MaintenanceTest, BackupTwiceOnOneDayKeepsOneFileWithTheLaterCopy) {
    const QDate day(2011, 8, 15);
    EXPECT_EQ(Maintenance::BackupFileName(working, day),
              QStringLiteral("2011_08_15_Ohmix.MeterReadings.mrdb.bak"));
    Maintenance::Outcome first = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM readings WHERE periodId = 12"), true));
    Maintenance::Outcome second = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_EQ(first.file, second.file);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files),
              QStringList{QStringLiteral("2011_08_15_Ohmix.MeterReadings.mrdb.bak")});
    TKorvelODBConnect copy;
    copy.setDSNLessConnection(true);
    copy.setConnectionString(TestHome::sqliteConnectionString(second.file));
    copy.setConnected(true);
    EXPECT_EQ(copy.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM readings")), 5);

    QFile::remove(working);
    const Maintenance::Outcome none = Maintenance::BackupDatabase(working, backups, day);
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.message.contains(QLatin1String("MeterReadings.mrdb")));
}

TEST_F(MaintenanceTest, RestoreKeepsASafetyCopyAndRefusesWhatIsNotOurs) {
    const QDate day(2021, 3, 1);
    const Maintenance::Outcome backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.ok);
    // ".bak" in the middle of the name still names a backup.
    const QString chosen = backup.file + QStringLiteral(".old");
    ASSERT_TRUE(QFile::rename(backup.file, chosen));
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM readings"), true));

    const Maintenance::Outcome restored = Maintenance::RestoreDatabase(chosen, working, backups, day);
    ASSERT_TRUE(restored.ok) << restored.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
    EXPECT_TRUE(
        restored.file.endsWith(QLatin1String("2021_03_01_Ohmix.MeterReadings.mrdb.before-restore.bak")));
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
        const Maintenance::Outcome o = Maintenance::RestoreDatabase(r.file, working, backups, day);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.contains(QLatin1String(r.reason))) << o.message.toStdString();
    }
    const QByteArray after = [&] {
        QFile f(working);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(before, after);
}

TEST_F(MaintenanceTest, RestoreRefusesABackupWhosePathTheConnectionWouldCut) {
    const QDate day(2021, 3, 1);
    const Maintenance::Outcome backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.ok);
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

    const Maintenance::Outcome o = Maintenance::RestoreDatabase(chosen, working, backups, day);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(QLatin1String("\";\""))) << o.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
}

// Damaged or foreign backups are refused before anything is swapped, with a reason that says what
// is wrong; the working database stays as it was.
TEST_F(MaintenanceTest, RestoreChecksTheBackupBeforeItReplacesAnything) {
    const QDate day(2021, 3, 1);
    const Maintenance::Outcome backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.ok) << backup.message.toStdString();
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
        const Maintenance::Outcome o = Maintenance::RestoreDatabase(chosen, working, backups, day);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.contains(QLatin1String(c.reason))) << o.message.toStdString();
        EXPECT_TRUE(o.message.contains(QLatin1String("case.bak"))) << o.message.toStdString();
        EXPECT_EQ(fileBytes(working), before);
        EXPECT_FALSE(QFileInfo::exists(working + QStringLiteral(".restoring")));
    }
    // The sound backup is still taken, and the restored database passes the check.
    const Maintenance::Outcome o = Maintenance::RestoreDatabase(backup.file, working, backups, day);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// A working database that is not one of ours (emptied, foreign, damaged) is not backed up, and the
// good backup of the day stays as it was.
TEST_F(MaintenanceTest, BackupRefusesAWorkingDatabaseThatIsNotSoundAndKeepsTheGoodBackup) {
    const QDate day(2021, 3, 1);
    const Maintenance::Outcome first = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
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
        const Maintenance::Outcome o = Maintenance::BackupDatabase(working, backups, day);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.contains(QLatin1String(c.reason))) << o.message.toStdString();
        EXPECT_TRUE(o.message.contains(QLatin1String("MeterReadings.mrdb"))) << o.message.toStdString();
        EXPECT_EQ(fileBytes(first.file), goodBackup);
        EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{QFileInfo(first.file).fileName()});
        EXPECT_EQ(fileBytes(working), c.content); // a refused backup leaves the working file alone too
    }
}

// Restoring is how a damaged working database is mended, and a backup of an earlier version is
// brought up to this version's schema on the way in.
TEST_F(MaintenanceTest, RestoreReplacesADamagedWorkingDatabaseAndBringsAnOlderBackupUpToDate) {
    const QDate day(2021, 3, 1);
    const Maintenance::Outcome backup = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(backup.ok) << backup.message.toStdString();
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

    const Maintenance::Outcome o = Maintenance::RestoreDatabase(backup.file, working, backups, day);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(fileBytes(o.file), damaged); // what it replaced is kept as it was
    EXPECT_TRUE(Maintenance::CheckProgramDatabase(working).isEmpty())
        << Maintenance::CheckProgramDatabase(working).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Months")), 12);
    EXPECT_EQ(count(QStringLiteral("PRAGMA user_version")), LatestSchemaVersion(SchemaKind::MeterReadings));
}

TEST_F(MaintenanceTest, PurgeKeepsTheCycleAndVacuumRuns) {
    const Maintenance::Outcome purge = Maintenance::PurgeReadCycle(db, 10);
    ASSERT_TRUE(purge.ok) << purge.message.toStdString();
    EXPECT_EQ(purge.message, QStringLiteral("3 reading(s) purged."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = 10")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT recsImported FROM readCycle WHERE id = 10")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 3);
    EXPECT_TRUE(Maintenance::VacuumDatabase(db).ok);
}

TEST_F(MaintenanceTest, DeletingAMeterIsAllOrNothing) {
    // A refusing trigger on the last statement: nothing of the meter may go.
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON meter WHEN OLD.id = 1 "
                                             "BEGIN SELECT RAISE(ABORT, 'kept'); END"),
                              false));
    Maintenance::Outcome o = Maintenance::DeleteMeter(db, 1);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(QLatin1String("nothing was changed")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings WHERE meterId = 1")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle WHERE nmiId = 1")), 2);

    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DROP TRIGGER keep"), false));
    o = Maintenance::DeleteMeter(db, 1);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 1);
}

} // namespace
