#include "ImportFileFixture.h"
#include "Schema.h"
#include "TKorvelODBConnect.h"
#include "TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include "CliRunner.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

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
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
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
    s.query(QStringLiteral("SELECT pollDate, periodType, SUM(kwh), SUM(controlledLoad), SUM(solarPart) FROM readings "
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
    CliRun r = cli({QStringLiteral("convert"), TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv")),
                    QStringLiteral("--peak-start"), QStringLiteral("14"), QStringLiteral("--peak-end"), QStringLiteral("40"),
                    QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList written = QDir(out).entryList({QStringLiteral("*.nem.csv")});
    ASSERT_EQ(written.size(), 1);
    const QString importFile = out + QLatin1Char('/') + written.first();

    const QString db = newDatabase(QStringLiteral("cli-import"));
    r = cli({QStringLiteral("import"), importFile, QStringLiteral("--db"), db, QStringLiteral("--import-last-day"),
             QStringLiteral("--no-backup"), QStringLiteral("--no-sql-record")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QMap<QString, double> expected = fileTotals(importFile);
    const QMap<QString, double> stored = databaseTotals(db);
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(stored.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_NEAR(stored.value(it.key()), it.value(), 1e-9) << it.key().toStdString();

    r = cli({QStringLiteral("import"), importFile, QStringLiteral("--db"), db, QStringLiteral("--no-backup")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("Readings have already been imported for the selected read cycle")))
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
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("0 day(s) imported, 31 day(s) already in the database skipped."));
}

// An import process killed half way leaves an intact database without any reading of that run.
TEST(CliImportTest, KilledImportLeavesNothingHalfDone) {
    const QString file = writeImportFile(QStringLiteral("big.nem.csv"), QStringLiteral("NMIBIG"), QDate(2010, 1, 1), 2500);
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
    ASSERT_EQ(p.state(), QProcess::Running) << "the import ended before it could be killed: " << seen.toStdString();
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
    const CliRun again = cli({QStringLiteral("import"), file, QStringLiteral("--db"), db, QStringLiteral("--no-backup")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(db)));
    // The meter made by the killed run keeps its default of importing the last day.
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong(), 2500 * 48);
    EXPECT_EQ(s.value(QStringLiteral("SELECT recsImported FROM readCycle")).toLongLong(), 2500 * 48);
}

}  // namespace
