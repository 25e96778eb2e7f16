#include "AppFolders.h"
#include "Backups.h"
#include "DatabaseCopy.h"
#include "Schema.h"
#include "TKorvelODBConnect.h"
#include "TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "CliRunner.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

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
    r = cli({QStringLiteral("restore"), home + QStringLiteral("/backups/") + backups.first(), QStringLiteral("--home"), home});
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
    const QString earlier = DatabaseCopy::NextDatedName(Backups::EarlierImportCopiesFolder(folders), QDate(2023, 1, 2));
    ASSERT_TRUE(DatabaseCopy::CopyDatabase(folders.workingDatabaseFile, earlier));
    setMeter("NMIBACKUP");
    ASSERT_EQ(cli({QStringLiteral("backup"), QStringLiteral("--home"), home}).code, 0);
    setMeter("NMINOW");

    r = cli({QStringLiteral("restore"), QStringLiteral("--list"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\tBackup\t") + folders.backupsFolder)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tCopy before an import\t") + earlier)) << lines[1].toStdString();

    r = cli({QStringLiteral("restore"), earlier, QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    TOdbcSession s;
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(folders.workingDatabaseFile)));
    EXPECT_EQ(s.value(QStringLiteral("SELECT nmi FROM meter")).toString(), QStringLiteral("NMIEARLIER"));
    s.close();

    for (const QStringList& wrong : {QStringList{QStringLiteral("restore")},
                                     QStringList{QStringLiteral("restore"), QStringLiteral("--list"), earlier}}) {
        r = cli(wrong + QStringList{QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.startsWith(QLatin1String("Usage: ohmix-cli restore FILE"))) << r.err.toStdString();
    }
}

}  // namespace
