// Times the solar logic through the real ODBC driver on generated databases: reading a stored
// bureau page of a full year, the inverter import of a year of 5-minute readings (and a second
// run over the same readings), and opening the month grid and totals of a year of day readings.
//
//   bench_solar [RUNS]        (default: 50 page parses, 5 grid openings)
#include "bench/BenchSupport.h"
#include "core/Schema.h"
#include "framework/OdbcConfig.h"
#include "framework/TKorvelODBConnect.h"
#include "import/InverterImport.h"
#include "solar/PvReadings.h"
#include "solar/PvTotals.h"
#include "solar/SolarExposure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void connectFile(TKorvelODBConnect& db, const QString& file) {
    db.setDSNLessConnection(true);
    db.setConnectionString(SqliteConnectText(file));
    db.setConnected(true);
}

// A year of 5-minute readings: output through the day, none at night.
bool writeInverterSource(const QString& file, int* rows) {
    // Connections never make a missing database file, so the source is made first.
    if (const TResult made = CreateEmptyDatabaseFile(file); made.failed()) {
        std::fprintf(stderr, "cannot make the inverter source: %s\n", qPrintable(made.text));
        return false;
    }
    TOdbcSession s;
    if (!s.open(SqliteConnectText(file)) ||
        !s.exec(QStringLiteral(
            "CREATE TABLE machine1 (DateAndTime DATETIME, Output_power FLOAT, AC_output_current FLOAT, "
            "DC1_input_voltage FLOAT, DC2_input_voltage FLOAT, DC1_input_current FLOAT, "
            "DC2_input_current FLOAT, Input_power1 FLOAT, Input_power2 FLOAT, ZebeeActino1 FLOAT, "
            "ZeBeeSurfaceTemperature1 FLOAT, TotalOutputPower FLOAT)")) ||
        !s.begin()) {
        std::fprintf(stderr, "cannot make the inverter source: %s\n", qPrintable(s.lastError()));
        return false;
    }
    TOdbcStatement insert = s.prepare(
        QStringLiteral("INSERT INTO machine1 VALUES(?, ?, 4.1, 310, 305, 5.2, 5.0, ?, ?, 0, 35, 123456)"));
    const QDateTime first(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
    *rows = 0;
    for (int i = 0; i < 365 * 288; ++i) {
        const QDateTime t = first.addSecs(qint64(i) * 300);
        const double hour = t.time().hour() + t.time().minute() / 60.0;
        const double sun = std::max(0.0, std::sin((hour - 6.0) / 13.0 * M_PI));
        const double output = std::round(sun * 4200.0 * (0.8 + 0.2 * ((i * 7) % 11) / 10.0));
        if (!insert.exec(
                {t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), output, output * 0.52, output * 0.5})) {
            std::fprintf(stderr, "cannot write a reading: %s\n", qPrintable(insert.lastError()));
            return false;
        }
        ++*rows;
    }
    return s.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;

    QTemporaryDir folder;
    UseOwnDriverList(folder.path());

    // 1. The bureau's page of a full year.
    QFile pageFile(QStringLiteral(OHMIX_SOLAR_PAGE));
    if (!pageFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", OHMIX_SOLAR_PAGE);
        return 1;
    }
    const QByteArray page = pageFile.readAll();
    bool parsed = true;
    const Timing parse = TimeRuns(runs, [&] { parsed = parsed && SolarExposure::ParseBomPage(page).parsed; });
    if (!parsed) {
        std::fprintf(stderr, "the page was not read\n");
        return 1;
    }
    std::printf("%-58s median %8.2f ms  min %8.2f ms  (goal < 20 ms)\n",
                qPrintable(QStringLiteral("bureau page of a full year (%1 kB)").arg(page.size() / 1024)),
                parse.median, parse.min);

    // 2. The inverter import of a year of 5-minute readings.
    const QString sourceFile = folder.path() + QStringLiteral("/inverter-source.db");
    const QString targetFile = folder.path() + QStringLiteral("/inverter-target.db");
    int rows = 0;
    if (!writeInverterSource(sourceFile, &rows))
        return 1;
    TKorvelODBConnect source, target;
    connectFile(source, sourceFile);
    connectFile(target, targetFile);
    for (const char* run : {"inverter import, first run", "inverter import, second run (all stored)"}) {
        QElapsedTimer t;
        t.start();
        const InverterImport::Result r = InverterImport::Import(source, target);
        const double seconds = t.nsecsElapsed() / 1e9;
        if (r.outcome.kind != MessageKind::Information) {
            std::fprintf(stderr, "%s\n", qPrintable(r.outcome.text));
            return 1;
        }
        std::printf("%-58s %8.2f s  (%d rows, %d half hours, %d stored; goal < 3 s)\n", run, seconds,
                    r.sourceRows, r.intervals, r.stored);
    }

    // 3. Opening the month grid and the all-time totals of a year of day readings.
    const QString solarFile = folder.path() + QStringLiteral("/solar.mrdb");
    if (const TResult made = CreateEmptyDatabaseFile(solarFile); made.failed()) {
        std::fprintf(stderr, "cannot make the solar database: %s\n", qPrintable(made.text));
        return 1;
    }
    TKorvelODBConnect solar;
    connectFile(solar, solarFile);
    qint64 pv = 0;
    {
        TOdbcSession s(solar);
        if (!CreateSolarExposureSchema(s) ||
            !s.exec(QStringLiteral("INSERT INTO pv(identity, cost, fitRateKwh, standardRateKwh, meterCharge) "
                                   "VALUES('Roof', 6000, 0.1, 0.28, 1.05)"))) {
            std::fprintf(stderr, "cannot make the solar database: %s\n", qPrintable(s.lastError()));
            return 1;
        }
        pv = s.value(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    }
    for (int d = 0; d < 365; ++d) {
        PvReadings::DayReading r;
        r.e1Current = 1000 + d * 12.0;
        r.e1Last = r.e1Current - 12;
        r.e1TotalKwh = 12;
        r.b3Current = 500 + d * 9.0;
        r.b3Last = r.b3Current - 9;
        r.b3TotalKwh = 9;
        r.inv1Current = 800 + d * 15.0;
        r.inv1Last = r.inv1Current - 15;
        r.inv1TotalKwh = 15;
        PvReadings::SaveDayReading(solar, pv, QDate(2021, 1, 1).addDays(d), r);
    }
    const Timing open = TimeRuns(std::max(5, runs / 10), [&] {
        std::vector<PvReadings::TRowMonth> grid;
        PvReadings::LoadGridRows(solar, pv, QDate(2021, 1, 1), grid);
        PvTotals::Totals totals;
        PvTotals::ShowAllTimeTotals(solar, pv, totals);
    });
    std::printf("%-58s median %8.2f ms  min %8.2f ms  (goal < 100 ms)\n",
                "month grid and totals of a year of day readings", open.median, open.min);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld kB\n", usage.ru_maxrss);
    return 0;
}
