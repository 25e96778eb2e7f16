// The copies a restore offers: backups and the copies taken before imports share the backups
// folder, and the copies earlier versions took before imports into "Bakups" are still offered.
#include "core/AppFolders.h"
#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/Maintenance.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

AppFolders newFolders(const char* name) {
    return AppFolders::ForApplicationFolder(TestHome::root() + QLatin1Char('/') + QLatin1String(name));
}

void writeFile(const QString& path, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("copy");
    ASSERT_TRUE(f.flush()); // the write would otherwise set the time again when the file closes
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

TEST(Backups, RestorableNames) {
    const std::pair<const char*, bool> cases[] = {
        {"2024_03_09_Ohmix.MeterReadings.mrdb.bak", true},
        {"2024_03_09_Ohmix.MeterReadings.mrdb.bak.old", true}, // ".bak" in the middle
        {"2024_03_09_0.mrdb", true},                           // taken before an import
        {"2024_03_09_12.mrdb", true},
        {"MeterReadings.mrdb", false},
        {"MeterReading.sample.mrdb", false},
        {"2024_03_09_0.mrdb.restoring", false},
        {"24_03_09_0.mrdb", false},
    };
    for (const auto& [name, restorable] : cases)
        EXPECT_EQ(Backups::IsRestorableName(QLatin1String(name)), restorable) << name;
}

TEST(Backups, ListsEveryCopyOfBothFoldersNewestFirst) {
    const AppFolders folders = newFolders("list");
    const QString earlier = Backups::EarlierImportCopiesFolder(folders);
    EXPECT_EQ(earlier, folders.exeFolder + QStringLiteral("Bakups/"));
    const QDateTime day(QDate(2024, 3, 9), QTime(10, 0));
    using Kind = Backups::Copy::Kind;
    const struct {
        QString path;
        int minutes; // modified this long after `day`
        bool listed;
        Kind kind;
    } files[] = {
        {folders.backupsFolder + QStringLiteral("2024_03_09_Ohmix.MeterReadings.mrdb.bak"), 10, true,
         Kind::Backup},
        {folders.backupsFolder + QStringLiteral("2024_03_09_0.mrdb"), 30, true, Kind::BeforeImport},
        {folders.backupsFolder + QStringLiteral("2024_03_09_Ohmix.MeterReadings.mrdb.before-restore.bak"), 20,
         true, Kind::BeforeRestore},
        {folders.backupsFolder + QStringLiteral("2024_03_09_Ohmix.MeterReadings.mrdb.before-restore.bak.1"),
         25, true, Kind::BeforeRestore},
        {earlier + QStringLiteral("2023_01_02_0.mrdb"), -5000, true, Kind::BeforeImport},
        {earlier + QStringLiteral("2023_01_02_1.mrdb"), -4000, true, Kind::BeforeImport},
        // Half-written files of an interrupted backup and other files are not offered.
        {folders.backupsFolder + QStringLiteral("2024_03_09_Ohmix.MeterReadings.mrdb.bak.part"), 40, false,
         Kind::Backup},
        {folders.backupsFolder + QStringLiteral("2024_03_08_Ohmix.MeterReadings.mrdb.bak.previous"), 41,
         false, Kind::Backup},
        {folders.backupsFolder + QStringLiteral("notes.txt"), 42, false, Kind::Backup},
        {earlier + QStringLiteral("readme.txt"), 43, false, Kind::Backup},
    };
    for (const auto& f : files)
        writeFile(f.path, day.addSecs(f.minutes * 60));

    const std::vector<Backups::Copy> copies = Backups::List(folders);
    QStringList listed;
    for (const Backups::Copy& c : copies)
        listed << QFileInfo(c.path).fileName();
    EXPECT_EQ(
        listed,
        (QStringList{"2024_03_09_0.mrdb", "2024_03_09_Ohmix.MeterReadings.mrdb.before-restore.bak.1",
                     "2024_03_09_Ohmix.MeterReadings.mrdb.before-restore.bak",
                     "2024_03_09_Ohmix.MeterReadings.mrdb.bak", "2023_01_02_1.mrdb", "2023_01_02_0.mrdb"}));
    for (const Backups::Copy& c : copies) {
        const auto f =
            std::find_if(std::begin(files), std::end(files), [&](const auto& x) { return x.path == c.path; });
        ASSERT_NE(f, std::end(files)) << c.path.toStdString();
        EXPECT_TRUE(f->listed) << c.path.toStdString();
        EXPECT_EQ(c.kind, f->kind) << c.path.toStdString();
    }
    EXPECT_TRUE(Backups::List(newFolders("never-used")).empty());
}

// A copy taken before an import, where the import puts it now and where earlier versions put it,
// restores the working database.
TEST(Backups, CopiesTakenBeforeImportsRestoreTheWorkingDatabase) {
    const AppFolders folders = newFolders("restore-import-copies");
    QDir().mkpath(folders.databaseFolder);
    auto meters = [&folders] {
        TOdbcSession s;
        EXPECT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        return s
            .value(QStringLiteral("SELECT group_concat(nmi, ',') FROM (SELECT nmi FROM meter ORDER BY id)"))
            .toString();
    };
    auto addMeter = [&folders](const char* nmi) {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO meter(nmi) VALUES(?)"), {QString::fromLatin1(nmi)}));
    };
    {
        TOdbcSession s;
        ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
    }
    addMeter("NMIFIRST");
    const QString old =
        DatabaseCopy::NextDatedName(Backups::EarlierImportCopiesFolder(folders), QDate(2023, 1, 2));
    ASSERT_TRUE(DatabaseCopy::CopyDatabase(folders.workingDatabaseFile, old).ok());
    addMeter("NMISECOND");
    const QString now = DatabaseCopy::NextDatedName(folders.backupsFolder, QDate(2024, 3, 9));
    ASSERT_TRUE(DatabaseCopy::CopyDatabase(folders.workingDatabaseFile, now).ok());
    addMeter("NMITHIRD");

    const struct {
        QString copy;
        const char* meters;
    } cases[] = {{old, "NMIFIRST"}, {now, "NMIFIRST,NMISECOND"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copy.toStdString());
        const Maintenance::CopyResult o =
            Maintenance::RestoreDatabase(c.copy, folders.workingDatabaseFile, folders.backupsFolder);
        ASSERT_TRUE(o.result.ok()) << o.result.text.toStdString();
        EXPECT_EQ(meters(), QLatin1String(c.meters));
    }
}

} // namespace
