// Times the charts window through the real ODBC driver on a generated database of ten years of
// half-hour readings (40 quarterly read cycles of 91 or 92 days, weather for every day):
// loading a chosen day into the charts, opening the window of a 92-day cycle, and the year heat
// map of the ten years (reading, making its pictures, drawing a screen and scrolling through it).
// Offscreen; run with bench/run_charts.sh.
//
//   bench_charts [RUNS] [--shots DIR]   (default 20 runs; --shots also saves pictures of each
//                                        chart and of the heat map as PNG files into DIR)
#include "analysis/ReportPrinting.h"
#include "bench/BenchSupport.h"
#include "charts/ChartData.h"
#include "charts/TYearMapView.h"
#include "charts/TfrmGraphs.h"
#include "charts/YearMap.h"
#include "core/Schema.h"
#include "framework/OdbcConfig.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelFormsAgent.h"
#include "framework/TKorvelODBConnect.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

QString intervalEnd(int n) {
    if (n == 48)
        return QStringLiteral("00:00");
    return QStringLiteral("%1:%2").arg(n / 2).arg(n % 2 ? QStringLiteral("30") : QStringLiteral("00"));
}

QString day(const QDate& d) {
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

// A quarter's bill and its half-hour readings: peak on weekday afternoons and evenings, shoulder
// around them, off peak otherwise; hot water at night, solar export at midday that follows the season.
int addCycle(TOdbcSession& s, TOdbcStatement& insert, int meter, const QDate& from, const QDate& to) {
    s.exec(QStringLiteral("INSERT INTO readCycle (nmiId, readMonth, dateFrom, dateTo, billTotal, peakCharge, "
                          "shoulderRate, offPeakCharge, controlledLoadRate, meterCharge, solarRate) VALUES "
                          "(?, ?, ?, ?, 600, 0.32, 0.23, 0.15, 0.12, 1.05, 0.07)"),
           {meter, to.month(), day(from), day(to)});
    const int cycle = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    for (QDate d = from; d < to; d = d.addDays(1)) {
        const QString text = day(d);
        const bool weekday = d.dayOfWeek() <= 5;
        const double season = 1.0 + 0.5 * std::cos((d.dayOfYear() - 200) / 58.0); // winter peak
        const double sun = 1.3 + 0.5 * std::cos((d.dayOfYear() - 15) / 58.0);     // summer peak
        for (int n = 1; n <= 48; ++n) {
            const QString band = weekday && n >= 29 && n <= 40   ? QStringLiteral("PEAK")
                                 : weekday && n >= 15 && n <= 44 ? QStringLiteral("SHOULDER")
                                                                 : QStringLiteral("OFFPEAK");
            double kwh = 0.12 + ((d.dayOfYear() * 7 + n * 13) % 17) / 100.0;
            if (n >= 13 && n <= 17)
                kwh += 0.4 * season; // morning
            if (n >= 34 && n <= 42)
                kwh += 0.7 * season; // evening
            const double controlled = n <= 8 ? 0.9 : 0.0;
            const double hour = n / 2.0;
            const double solar =
                hour > 8 && hour < 17
                    ? std::max(0.0, sun * (1.0 - std::abs(hour - 12.5) / 4.5) - (((d.day() * 3) % 5) / 10.0))
                    : 0.0;
            insert.exec({meter, cycle, text, intervalEnd(n), kwh, band, controlled, solar});
        }
    }
    return cycle;
}

void report(const char* what, const Timing& t, double goal) {
    std::printf("%-62s median %8.2f ms  min %8.2f ms  (goal < %.0f ms)\n", what, t.median, t.min, goal);
}

// User and system time of this process; the machine may be shared, so wall time can be longer.
long cpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000000L + usage.ru_utime.tv_usec + usage.ru_stime.tv_sec * 1000000L +
           usage.ru_stime.tv_usec;
}

void stop(const char* what, const QString& why) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(why));
    std::exit(1);
}

void saveShots(TfrmGraphs& w, const QString& folder) {
    QDir().mkpath(folder);
    w.cb_Mop->setCurrentIndex(1);
    w.cb_MopClick();
    w.cb_GraphDays->setCurrentIndex(w.cb_GraphDays->findText(QStringLiteral("15")));
    w.cb_GraphDaysClick();
    QApplication::processEvents();
    const std::pair<QChartView*, const char*> charts[] = {{w.chart_d, "chart_d"},
                                                          {w.chart_p, "chart_p"},
                                                          {w.chart_w, "chart_w"},
                                                          {w.chart_m, "chart_m"},
                                                          {w.chart_c, "chart_c"}};
    for (const auto& [view, name] : charts)
        view->grab().save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    w.grab().save(folder + QStringLiteral("/window.png"));
    w.showMarks->click();
    QApplication::processEvents();
    w.grab().save(folder + QStringLiteral("/window_marks.png"));
    w.showMarks->click();
    w.PrepareNote(35, 1.2, QPoint(300, 60));
    QApplication::processEvents();
    w.grab().save(folder + QStringLiteral("/window_note.png"));
    w.bnCloseClick();
    w.pgControls->setCurrentIndex(2);
    QApplication::processEvents();
    w.grab().save(folder + QStringLiteral("/yearmap.png"));
    w.pgControls->setCurrentIndex(0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 20;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--shots") && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
        else
            runs = std::max(1, a.toInt());
    }

    QTemporaryDir folder;
    UseOwnDriverList(folder.path());

    const QString file = folder.path() + QStringLiteral("/bench.mrdb");
    int quarter = 0;
    int meter = 0;
    {
        TOdbcSession s;
        if (CreateEmptyDatabaseFile(file).failed() || !s.open(SqliteConnectText(file)) ||
            !CreateMeterReadingsSchema(s))
            stop("cannot create the database", s.lastError());
        s.exec(QStringLiteral(
            "INSERT INTO meter (nmi, address, decimalPlaces, billDecimalPlaces, gstRate, incPeak, "
            "incOffPeak, incShoulder, incControlledLoad, solarGeneration) VALUES ('6001000099', "
            "'1 Bench St', 2, 2, 10, 1, 1, 1, 1, 1)"));
        meter = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
        s.begin();
        TOdbcStatement insert = s.prepare(QStringLiteral(
            "INSERT INTO readings (meterId, periodId, pollDate, pollTime, kwh, periodType, peakPart, "
            "controlledLoad, solarPart) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)"));
        for (QDate from(2014, 1, 1); from < QDate(2024, 1, 1); from = from.addMonths(3)) {
            const int id = addCycle(s, insert, meter, from, from.addMonths(3));
            if (from.month() == 7 && from.year() == 2023)
                quarter = id; // 1 July to 30 September: 92 days
        }
        TOdbcStatement weather = s.prepare(QStringLiteral("INSERT INTO weather (Date, MinC, MaxC, Rainfall, "
                                                          "Temp9amC, TempC3pm) VALUES (?, ?, ?, ?, ?, ?)"));
        for (QDate d(2014, 1, 1); d < QDate(2024, 1, 1); d = d.addDays(1)) {
            const double t = 18 + 8 * std::cos((d.dayOfYear() - 15) / 58.0);
            weather.exec(
                {day(d), t - 6, t + 5, double((d.day() * 7) % 9 == 0 ? (d.day() % 13) : 0), t - 2, t + 4});
        }
        s.commit();
        std::printf(
            "database: %lld readings, %lld weather days; cycle %d of %lld days\n",
            s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong(),
            s.value(QStringLiteral("SELECT COUNT(*) FROM weather")).toLongLong(), quarter,
            s.value(QStringLiteral("SELECT COUNT(DISTINCT pollDate) FROM readings WHERE periodId = ?"),
                    {quarter})
                .toLongLong());
    }

    TKorvelODBConnect source;
    source.setDSNLessConnection(true);
    source.setDatabaseType(dbTypes::sqlite);
    source.setDatabaseName(file);
    source.setConnected(true);
    QMdiArea area;
    area.resize(1280, 900);
    area.show();
    TKorvelFormsAgent forms(&area);

    report("opening the charts window of a 92-day cycle",
           TimeRuns(runs,
                    [&] {
                        TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, quarter, &area);
                        if (!w)
                            stop("opening the window", QStringLiteral("failed"));
                        QApplication::processEvents();
                        delete w;
                    }),
           300);

    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, quarter, &area);
    if (!w)
        stop("opening the window", QStringLiteral("failed"));
    QApplication::processEvents();
    TOdbcSession session;
    session.open(SqliteConnectText(file));
    int next = 0;
    const auto chooseNextDay = [&] {
        w->cb_GraphDays->setCurrentIndex(1 + (next * 7) % 28);
        ++next;
    };
    const QDate firstDay = w->cycle().stats.firstDate;
    report("a day's figures and weather (no window)",
           TimeRuns(runs,
                    [&] {
                        const QDate d = firstDay.addDays((next++ * 7) % 90);
                        ShowDayDetail(*w->cycle().dayOf(d), w->cycle().config, w->cycle().stats);
                        TWeather weather;
                        LoadDayWeather(session, d, weather);
                    }),
           50);
    report("choosing a day: figures, weather and the four day charts' series",
           TimeRuns(runs,
                    [&] {
                        chooseNextDay();
                        w->cb_GraphDaysClick();
                    }),
           50);
    report("choosing a day, drawn (the four day charts painted)",
           TimeRuns(runs,
                    [&] {
                        chooseNextDay();
                        w->cb_GraphDaysClick();
                        for (QChartView* view : {w->chart_d, w->chart_p, w->chart_c, w->chart_w})
                            view->grab();
                    }),
           50);

    TYearMap map;
    const long cpuBefore = cpuMicroseconds();
    const int mapRuns = std::min(runs, 5);
    report("year map: reading ten years of half hours",
           TimeRuns(mapRuns,
                    [&] {
                        if (LoadYearMap(session, meter, map).failed())
                            stop("year map", session.lastError());
                    }),
           500);
    std::printf("  (CPU time of this process: %.2f ms a run)\n",
                (cpuMicroseconds() - cpuBefore) / 1000.0 / mapRuns);
    std::printf("  (%d days, %lld readings, %d cells)\n", map.dayCount, map.readings,
                map.dayCount * TYearMap::columns);
    TYearMapView view;
    view.resize(1100, 700);
    view.show();
    report("year map: making its pictures", TimeRuns(std::min(runs, 5), [&] { view.setMap(map); }), 500);
    report("year map: drawing one screen (1100 x 700)", TimeRuns(runs, [&] { view.viewport()->grab(); }), 16);
    const int steps = 200;
    const Timing scroll = TimeRuns(std::min(runs, 5), [&] {
        QScrollBar* bar = view.verticalScrollBar();
        for (int i = 0; i <= steps; ++i) {
            bar->setValue(bar->maximum() * i / steps);
            view.viewport()->grab();
        }
    });
    std::printf("%-62s median %8.2f ms a step (goal < 16 ms a step)\n",
                "year map: scrolling top to bottom in 200 steps", scroll.median / (steps + 1));

    if (!shots.isEmpty()) {
        saveShots(*w, shots);
        view.verticalScrollBar()->setValue(0);
        view.resize(1100, 1000);
        view.grab().save(shots + QStringLiteral("/yearmap_ten_years_top.png"));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() * 9 / 10);
        view.grab().save(shots + QStringLiteral("/yearmap_ten_years_2023.png"));
        // The filled report of the cycle and its PDF.
        TReportInputs inputs;
        if (PrepareReport(session, quarter, inputs).failed() ||
            FillReport(source, shots + QStringLiteral("/printing/"), quarter, true).failed() ||
            WriteReportPdf(inputs, true, shots + QStringLiteral("/report.pdf")).failed())
            stop("the report", QStringLiteral("could not be written"));
        // The same pictures of the sample database's third bill (1 July to 30 September 2023).
        const QString sampleFolder = folder.path() + QStringLiteral("/sample");
        QDir().mkpath(sampleFolder);
        EnsureDatabaseFiles(sampleFolder);
        TKorvelODBConnect sample;
        sample.setDSNLessConnection(true);
        sample.setDatabaseType(dbTypes::sqlite);
        sample.setDatabaseName(sampleFolder + QLatin1Char('/') + kSampleDatabaseFile);
        sample.setConnected(true);
        if (TfrmGraphs* s = TfrmGraphs::ShowForCycle(forms, sample, 3, &area)) {
            saveShots(*s, shots + QStringLiteral("/sample"));
            delete s;
        }
        std::printf("pictures and the report saved in %s\n", qPrintable(shots));
    }
    delete w;
    return 0;
}
