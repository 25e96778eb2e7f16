// Times the analysis and verification of a read cycle (92 days and one year) and the loading of
// every day's intervals of a 92-day cycle, through the real ODBC driver on a generated database
// that also holds two more years of readings of other cycles.
//
//   bench_analysis [RUNS]        (default: 20 runs of each)
#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "analysis/CycleStatistics.h"
#include "analysis/DayIntervals.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "bench/BenchSupport.h"
#include "core/Schema.h"
#include "framework/OdbcConfig.h"
#include "framework/TKorvelODBConnect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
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

// A cycle of half-hour readings over [from, to) with peak, shoulder, off peak, controlled load
// and solar, two rate changes and a full bill.
int addCycle(TOdbcSession& s, int meter, const QDate& from, const QDate& to) {
    const QDate change1 = from.addDays(from.daysTo(to) / 3);
    const QDate change2 = from.addDays(2 * from.daysTo(to) / 3);
    s.exec(
        QStringLiteral(
            "INSERT INTO readCycle (nmiId, readMonth, dateFrom, dateTo, rateChange1From, rateChange1To, "
            "rateChange2From, rateChange2To, billTotal, peakCharge, peakRate1, peakRate2, shoulderRate, "
            "shoulderRate1, shoulderRate2, offPeakCharge, offPeakRate1, offPeakRate2, controlledLoadRate, "
            "controlledLoadRate1, controlledLoadRate2, meterCharge, meterCharge1, meterCharge2, "
            "opConcession, "
            "offpeakconKwh, rebate, potDisc, otherDisc, solarRate, solarKwh, openingBalance) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, 1234.56, 0.30, 0.31, 0.32, 0.22, 0.23, 0.24, 0.12, 0.13, 0.14, 0.09, "
            "0.10, 0.11, 0.95, 1.00, 1.05, 0.12, 100, 25, 3, 5, 0.07, 300, -12.5)"),
        {meter, to.month(), day(from), day(to), day(change1), day(change2.addDays(-1)), day(change2),
         day(to)});
    const int cycle = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    TOdbcStatement insert = s.prepare(QStringLiteral("INSERT INTO readings (meterId, periodId, pollDate, "
                                                     "pollTime, kwh, periodType, peakPart, controlledLoad, "
                                                     "solarPart) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)"));
    for (QDate d = from; d < to; d = d.addDays(1)) {
        const QString text = day(d);
        for (int n = 1; n <= 48; ++n) {
            const QString band = n >= 15 && n <= 40   ? QStringLiteral("PEAK")
                                 : n >= 41 && n <= 44 ? QStringLiteral("SHOULDER")
                                                      : QStringLiteral("OFFPEAK");
            const double kwh = ((d.dayOfYear() * 7 + n * 13) % 97) / 100.0 + 0.05;
            const double controlled = n <= 8 ? 0.6 : 0.0;
            const double solar = n >= 18 && n <= 32 ? ((d.day() + n) % 9) / 10.0 : 0.0;
            insert.exec({meter, cycle, text, intervalEnd(n), kwh, band, controlled, solar});
        }
    }
    return cycle;
}

void report(const char* what, const Timing& t, double goal) {
    std::printf("%-58s median %8.2f ms  min %8.2f ms  (goal < %.0f ms)\n", what, t.median, t.min, goal);
}

// Get Record as the command line does it: connect, read the bill and the meter, analyse, verify.
void analyseCycle(const QString& file, int cycle) {
    TOdbcSession session;
    const auto stopOn = [](const TResult& r) {
        if (r.failed()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.text));
            std::exit(1);
        }
    };
    stopOn(OpenOhmixSession(session, file));
    TBillFields bill;
    TConfig config;
    stopOn(TBillFields::Load(session, cycle, bill));
    stopOn(ReadMeterConfig(session, bill.meterId, config));
    TReadCycleAnalysis analysis(TAnalysisOptions::FromConfig(config, false));
    const TAnalysisRun run = analysis.ShowReadCycle(session, bill, config);
    if (run.outcome != AnalysisResult::analysed) {
        std::fprintf(stderr, "analysis failed: %s\n", qPrintable(run.result.text));
        std::exit(1);
    }
}

// The sums the way each is written out for the bill window: one statement per band, month part
// and rate period, each on a connection of its own. Gives the figure the grouped query replaces.
int statementPerSum(const QString& file, int cycle) {
    TOdbcSession session;
    OpenOhmixSession(session, file);
    TBillFields bill;
    TBillFields::Load(session, cycle, bill);
    TConfig config;
    ReadMeterConfig(session, bill.meterId, config);
    TReadCycleAnalysis analysis;
    analysis.ShowReadCycle(session, bill, config);
    session.close();

    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(file);
    db.setConnected(true);
    const QString id = QString::number(cycle);
    const QStringList prefixes = {
        QStringLiteral("select SUM(kwh) as total from  readings WHERE periodType ='PEAK' AND periodId =") +
            id,
        QStringLiteral(
            "select SUM(kwh) as total from  readings WHERE periodType ='SHOULDER' AND periodId =") +
            id,
        QStringLiteral("select SUM(kwh) as total from  readings WHERE periodType ='OFFPEAK' AND periodId =") +
            id,
        QStringLiteral("SELECT sum(controlledLoad) as total FROM readings WHERE periodId =") + id,
        QStringLiteral("select sum(solarPart) as total from readings WHERE periodId =") + id};
    int statements = 0;
    auto run = [&](const QString& sql) {
        db.GetFieldValue(sql);
        ++statements;
    };
    run(QStringLiteral("SELECT pollDate from readings WHERE periodId =") + id +
        QStringLiteral(" ORDER by id ASC"));
    run(QStringLiteral("SELECT pollDate from readings WHERE periodId =") + id +
        QStringLiteral(" ORDER by id   DESC"));
    run(QStringLiteral("select sum(solarPart) as total from  readings WHERE periodId =") + id);
    const TReadingStats& s = analysis.stats();
    for (const TByMonth& m : s.monthRecords) {
        const bool split = (s.rate1From > m.start && s.rate1From <= m.end) ||
                           (s.rate2From > m.start && s.rate2From <= m.end);
        for (const QString& prefix : prefixes) {
            const QString range = QStringLiteral(" AND pollDate >= '%1' AND pollDate <= '%2'");
            run(prefix + range.arg(DateToSqlString(m.start), DateToSqlString(m.end)));
            if (split && prefix != prefixes.last())
                run(prefix + range.arg(DateToSqlString(m.start), DateToSqlString(m.end)));
        }
    }
    for (int i = 0; i < 3; ++i)
        run(QStringLiteral("SELECT count(id) / 48 as days from readings WHERE periodId =") + id +
            QStringLiteral(" AND pollDate >= '%1' AND pollDate <= '%2'")
                .arg(DateToSqlString(s.firstDate), DateToSqlString(s.lastDate)));
    return statements;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QTemporaryDir folder;
    UseOwnDriverList(folder.path());

    const QString file = folder.path() + QStringLiteral("/bench.mrdb");
    int quarter = 0, year = 0;
    {
        TOdbcSession s;
        if (CreateEmptyDatabaseFile(file).failed() || !s.open(SqliteConnectText(file)) ||
            !CreateMeterReadingsSchema(s)) {
            std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(s.lastError()));
            return 1;
        }
        s.exec(QStringLiteral(
            "INSERT INTO meter (nmi, decimalPlaces, billDecimalPlaces, gstRate, incPeak, incOffPeak, "
            "incShoulder, incControlledLoad, solarGeneration) VALUES ('6001000099', 4, 2, 10, 1, 1, 1, "
            "1, 1)"));
        const int meter = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
        s.begin();
        // Two years of other cycles around the measured ones.
        for (QDate from(2019, 1, 1); from < QDate(2021, 1, 1); from = from.addMonths(3))
            addCycle(s, meter, from, from.addMonths(3));
        year = addCycle(s, meter, QDate(2021, 1, 1), QDate(2022, 1, 1));
        quarter = addCycle(s, meter, QDate(2022, 1, 15), QDate(2022, 1, 15).addDays(92));
        s.commit();
        std::printf("database: %lld readings, cycle %d of 92 days, cycle %d of 365 days\n",
                    s.value(QStringLiteral("SELECT COUNT(*) FROM readings")).toLongLong(), quarter, year);
    }

    report("92-day cycle: analysis and verification", TimeRuns(runs, [&] { analyseCycle(file, quarter); }),
           100);
    report("one-year cycle: analysis and verification", TimeRuns(runs, [&] { analyseCycle(file, year); }),
           300);

    TOdbcSession session;
    OpenOhmixSession(session, file);
    TBillFields bill;
    TBillFields::Load(session, quarter, bill);
    TConfig config;
    ReadMeterConfig(session, bill.meterId, config);
    TReadCycleAnalysis analysis;
    analysis.ShowReadCycle(session, bill, config);
    const TReadingStats& stats = analysis.stats();
    size_t intervals = 0;
    report("92-day cycle: every day's intervals, day by day (prepared)",
           TimeRuns(runs,
                    [&] {
                        std::vector<TDay> days = MakeCycleDays(stats);
                        TDayIntervalLoader loader(session, quarter);
                        for (const TDay& d : MakeCycleDays(stats))
                            loader.load(days, stats, d.date);
                        intervals = 0;
                        for (const TDay& d : days)
                            intervals += d.intervals.size();
                    }),
           200);
    report("92-day cycle: every day's intervals, one query",
           TimeRuns(runs,
                    [&] {
                        std::vector<TDay> days = MakeCycleDays(stats);
                        LoadAllDayIntervals(days, session, stats, quarter);
                    }),
           200);
    std::printf("  (%zu intervals loaded)\n", intervals);

    int statements = 0;
    const Timing perSum = TimeRuns(std::min(runs, 5), [&] { statements = statementPerSum(file, quarter); });
    std::printf(
        "92-day cycle: the sums as one statement and connection each: %d statements, median %.2f ms\n",
        statements, perSum.median);
    std::printf("peak memory: %ld kB\n", peakKilobytes());
    return 0;
}
