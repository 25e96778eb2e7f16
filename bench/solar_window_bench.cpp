// Times opening the solar exposure window's month grid of a year of day readings, offscreen,
// through the real ODBC driver: the whole window (built, lists loaded, the first PV system's grid
// and totals shown) and choosing the PV system again (the grid and totals reloaded and drawn).
//
//   bench_solar_window [RUNS]        (default: 10)
#include "bench/BenchSupport.h"
#include "core/Schema.h"
#include "framework/OdbcConfig.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelODBConnect.h"
#include "solar/PvReadings.h"
#include "solar/TfrmSolarExposure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void connectFile(TKorvelODBConnect& db, const QString& file) {
    db.setDSNLessConnection(true);
    db.setConnectionString(SqliteConnectText(file));
    db.setConnected(true);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir folder;
    UseOwnDriverList(folder.path());

    const QString solarFile = folder.path() + QStringLiteral("/solar.mrdb");
    const QString meterFile = folder.path() + QStringLiteral("/meter.mrdb");
    for (const QString& file : {solarFile, meterFile}) {
        if (const TResult made = CreateEmptyDatabaseFile(file); made.failed()) {
            std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(file), qPrintable(made.text));
            return 1;
        }
    }
    TKorvelODBConnect solar, meter;
    connectFile(solar, solarFile);
    connectFile(meter, meterFile);
    qint64 pv = 0;
    {
        TOdbcSession s(solar), m(meter);
        if (!CreateSolarExposureSchema(s) || !CreateMeterReadingsSchema(m) ||
            !s.exec(QStringLiteral("INSERT INTO pv(identity, cost, fitRateKwh, standardRateKwh, meterCharge) "
                                   "VALUES('Roof', 6000, 0.1, 0.28, 1.05)"))) {
            std::fprintf(stderr, "cannot make the databases: %s\n", qPrintable(s.lastError()));
            return 1;
        }
        pv = s.value(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        s.exec(
            QStringLiteral("INSERT INTO pvDefaults(pvId, year, startMonth, endMonth) VALUES(?, 2021, 1, 12)"),
            {pv});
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

    const auto newWindow = [&] {
        auto* w = new TfrmSolarExposure;
        w->db.setDSNLessConnection(true);
        w->db.setConnectionString(SqliteConnectText(solarFile));
        w->db.setConnected(true);
        w->db1.setDSNLessConnection(true);
        w->db1.setConnectionString(SqliteConnectText(meterFile));
        w->db1.setConnected(true);
        return w;
    };
    int filled = 0;
    const Timing open = TimeRuns(runs, [&] {
        TfrmSolarExposure* w = newWindow();
        w->Initialise();
        w->show();
        w->gr->repaint();
        filled = 0;
        for (const PvReadings::TRowMonth& row : w->gridRows())
            filled += int(std::count_if(row.days.begin(), row.days.end(),
                                        [](const PvReadings::TMonthDay& d) { return d.exportKwh > 0; }));
        delete w;
    });
    if (filled != 365) {
        std::fprintf(stderr, "the grid shows %d days, not 365\n", filled);
        return 1;
    }
    std::printf("%-58s median %8.2f ms  min %8.2f ms\n", "window opened on a year of day readings",
                open.median, open.min);

    TfrmSolarExposure* w = newWindow();
    w->Initialise();
    w->show();
    const Timing grid = TimeRuns(runs, [&] {
        w->cb_IdentityClick();
        w->gr->repaint();
    });
    std::printf("%-58s median %8.2f ms  min %8.2f ms  (goal < 100 ms)\n",
                "month grid and totals of a year of day readings, drawn", grid.median, grid.min);
    delete w;
    return 0;
}
