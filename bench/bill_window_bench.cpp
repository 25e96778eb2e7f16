// Times the bill analysis window from "Get Record" to every page filled, offscreen, for a 92-day
// read cycle of half-hour readings with two rate changes, through the real ODBC driver on a
// generated database that also holds a year of another cycle's readings.
//
//   bench_bill_window [RUNS]                       (default: 20 runs)
//   bench_bill_window --shots DIR [DATABASE CYCLE]  grabs each page of the window as a PNG into DIR,
//                                                  on DATABASE (default: the generated one)
#include "analysis/TfrmReadCycle.h"
#include "bench/BenchSupport.h"
#include "core/Schema.h"
#include "framework/OdbcConfig.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TKorvelTreeView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// A cycle of half-hour readings over [from, to) with every band and solar, two rate changes and a full bill.
int addCycle(TOdbcSession& s, int meter, const QDate& from, const QDate& to) {
    const QDate change1 = from.addDays(from.daysTo(to) / 3);
    const QDate change2 = from.addDays(2 * from.daysTo(to) / 3);
    s.exec(QStringLiteral(
               "INSERT INTO readCycle (nmiId, readMonth, dateFrom, dateTo, rateChange1From, rateChange1To, "
               "rateChange2From, rateChange2To, docRef, billTotal, peakCharge, peakRate1, peakRate2, "
               "shoulderRate, "
               "shoulderRate1, shoulderRate2, offPeakCharge, offPeakRate1, offPeakRate2, controlledLoadRate, "
               "controlledLoadRate1, controlledLoadRate2, meterCharge, meterCharge1, meterCharge2, "
               "opConcession, "
               "offpeakconKwh, rebate, potDisc, otherDisc, solarRate, solarKwh, openingBalance) VALUES "
               "(?, ?, ?, ?, ?, ?, ?, ?, 'INV-1001', 1234.56, 0.30, 0.31, 0.32, 0.22, 0.23, 0.24, 0.12, "
               "0.13, 0.14, "
               "0.09, 0.10, 0.11, 0.95, 1.00, 1.05, 0.12, 100, 25, 3, 5, 0.07, 300, -12.5)"),
           {meter, to.addDays(-1).month(), day(from), day(to.addDays(-1)), day(change1),
            day(change2.addDays(-1)), day(change2), day(to.addDays(-1))});
    const int cycle = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    s.begin();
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
    s.commit();
    return cycle;
}

// Picks the meter and the cycle in the tree, as a person does before "Get Record".
bool selectCycle(TfrmReadCycle& w, int cycleId) {
    QTreeWidgetItem* root = w.tv->topLevelItem(0);
    for (int m = 0; root && m < root->childCount(); ++m) {
        w.tv->setCurrentItem(root->child(m));
        w.tvClick();
        QTreeWidgetItem* meter = root->child(m);
        for (int c = 0; c < meter->childCount(); ++c)
            if (static_cast<TKorvelNode*>(meter->child(c))->RecordId() == cycleId) {
                w.tv->setCurrentItem(meter->child(c));
                w.tvClick();
                return true;
            }
    }
    return false;
}

int grabPages(TfrmReadCycle& w, const QString& folder) {
    QDir().mkpath(folder);
    // The figures as the pages show them, NAME<TAB>TEXT, to set beside `ohmix-cli analyse`.
    QFile figures(folder + QStringLiteral("/figures.txt"));
    if (figures.open(QIODevice::WriteOnly | QIODevice::Text)) {
        for (const QStringList* names :
             {&TReadCycleAnalysis::AnalysisFieldNames(), &TReadCycleAnalysis::VerificationFieldNames()})
            for (const QString& name : *names)
                if (QLineEdit* e = w.figure(name))
                    figures.write((name + QLatin1Char('\t') + e->text() + QLatin1Char('\n')).toUtf8());
        figures.close();
    }
    w.resize(1280, 820);
    w.show();
    const char* names[] = {"0-meters", "1-bill-details", "2-data-analysis", "3-bill-verification",
                           "4-monthly-chart"};
    for (int page = 0; page < w.pgDetails->count(); ++page) {
        w.pgDetails->setCurrentIndex(page);
        QApplication::processEvents();
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(names[page]));
        if (!w.grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    // The bill open for editing, with the first field's hint showing.
    w.FieldHintsShown = [] { return true; };
    w.pgDetails->setCurrentIndex(1);
    w.bnEditClick();
    QApplication::processEvents();
    const QString editing = folder + QStringLiteral("/5-bill-editing.png");
    if (!w.grab().save(editing))
        return 1;
    std::printf("%s\n", qPrintable(editing));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool shots = args.size() > 2 && args[1] == QLatin1String("--shots");
    const int runs = !shots && argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QTemporaryDir folder;
    UseOwnDriverList(folder.path());

    QString file = folder.path() + QStringLiteral("/bench.mrdb");
    int quarter = 0;
    if (shots && args.size() > 4) {
        file = args[3];
        quarter = args[4].toInt();
    } else {
        TOdbcSession s;
        if (CreateEmptyDatabaseFile(file).failed() || !s.open(SqliteConnectText(file)) ||
            !CreateMeterReadingsSchema(s)) {
            std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(file), qPrintable(s.lastError()));
            return 1;
        }
        s.exec(QStringLiteral(
            "INSERT INTO meter (nmi, address, decimalPlaces, billDecimalPlaces, gstRate, incPeak, "
            "incOffPeak, incShoulder, incControlledLoad, solarGeneration) VALUES ('6001000099', "
            "'9 Bench Street, Testville', 4, 2, 10, 1, 1, 1, 1, 1)"));
        const int meter = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
        addCycle(s, meter, QDate(2020, 1, 1), QDate(2021, 1, 1));
        quarter = addCycle(s, meter, QDate(2021, 1, 1), QDate(2021, 4, 3)); // 92 days
    }

    TfrmReadCycle w;
    w.db.setDSNLessConnection(true);
    w.db.setConnectionString(SqliteConnectText(file));
    w.db.setConnected(true);
    w.LoadBillWindow(true);
    if (!selectCycle(w, quarter)) {
        std::fprintf(stderr, "read cycle %d is not in the tree\n", quarter);
        return 1;
    }
    if (shots) {
        w.bnGetClick();
        return grabPages(w, args[2]);
    }

    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        w.bnGetClick();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (w.figure(QStringLiteral("diff"))->text().isEmpty() || !w.RecordLoaded) {
            std::fprintf(stderr, "the pages were not filled\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-58s median %8.2f ms  min %8.2f ms  (goal < 150 ms)\n",
                "Get Record to all pages filled, 92-day cycle (window)", ms[ms.size() / 2], ms.front());
    return 0;
}
