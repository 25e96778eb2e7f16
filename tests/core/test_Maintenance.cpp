#include "Maintenance.h"
#include "Schema.h"
#include "TKorvelODBConnect.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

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
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO readCycle(id, nmiId, dateFrom, dateTo, recsImported) VALUES "
                                          "(10, 1, '2021/01/01', '2021/01/31', 3), (11, 1, '2021/02/01', '2021/02/28', 2), "
                                          "(12, 2, '2021/01/01', '2021/01/31', 1)")));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh) VALUES "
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
    EXPECT_EQ(Maintenance::BackupFileName(working, day), QStringLiteral("2011_08_15_Ohmix.MeterReadings.mrdb.bak"));
    Maintenance::Outcome first = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM readings WHERE periodId = 12"), true));
    Maintenance::Outcome second = Maintenance::BackupDatabase(working, backups, day);
    ASSERT_TRUE(second.ok) << second.message.toStdString();
    EXPECT_EQ(first.file, second.file);
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{QStringLiteral("2011_08_15_Ohmix.MeterReadings.mrdb.bak")});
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
    EXPECT_TRUE(restored.file.endsWith(QLatin1String("2021_03_01_Ohmix.MeterReadings.mrdb.before-restore.bak")));
    TKorvelODBConnect safety;
    safety.setDSNLessConnection(true);
    safety.setConnectionString(TestHome::sqliteConnectionString(restored.file));
    safety.setConnected(true);
    EXPECT_EQ(safety.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM readings")), 0);  // the replaced state
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("SELECT address FROM meter WHERE id = 1")), QStringLiteral("7 O'Connell St"));

    // Refusals leave the working database as it was.
    const QByteArray before = [&] { QFile f(working); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QString notes = backups + QStringLiteral("/notes.bak");
    { QFile f(notes); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("not a database"); }
    const QString otherDb = backups + QStringLiteral("/other.bak");
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(otherDb)));
        ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE stuff(a)")));
    }
    const struct { QString file; const char* reason; } refusals[] = {
        {chosen.left(chosen.indexOf(QLatin1String(".bak"))), "not a backup file"},
        {notes, "not a database file"},
        {otherDb, "not an Ohmix database"},
    };
    for (const auto& r : refusals) {
        const Maintenance::Outcome o = Maintenance::RestoreDatabase(r.file, working, backups, day);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.contains(QLatin1String(r.reason))) << o.message.toStdString();
    }
    const QByteArray after = [&] { QFile f(working); f.open(QIODevice::ReadOnly); return f.readAll(); }();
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

}  // namespace
