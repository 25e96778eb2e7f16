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

}  // namespace
