// Times the Plan Comparison window offscreen: opening it on the sample database and comparing a
// folder of plans over a read cycle (table, bars and the chosen plan drawn). With --show it opens
// the window on a display instead, for looking at it (e.g. under Xvfb).
//
//   bench_plans_window [RUNS]
//   bench_plans_window --show DATABASE PLANFOLDER [METER CYCLE]
#include "bench/BenchSupport.h"
#include "core/Schema.h"
#include "plans/TfrmPlanComparison.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Plans around the sample household's tariff times, dearer and cheaper.
void writePlans(const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const double k = 0.85 + 0.03 * i;
        const QString json =
            QStringLiteral(
                "{\"data\": {\"planId\": \"SAMPLE-%1\", \"brandName\": \"Retailer %2\", \"displayName\": "
                "\"Saver %1\", "
                "\"electricityContract\": {\"pricingModel\": \"TIME_OF_USE_CONT_LOAD\", \"timeZone\": "
                "\"%3\", "
                "\"tariffPeriod\": [{\"displayName\": \"All year\", \"startDate\": \"01-01\", \"endDate\": "
                "\"12-31\", "
                "\"dailySupplyCharge\": \"%4\", \"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": ["
                "{\"displayName\": \"Peak\", \"type\": \"PEAK\", \"rates\": [{\"unitPrice\": \"%5\"}], "
                "\"timeOfUse\": "
                "[{\"days\": [\"MON\", \"TUE\", \"WED\", \"THU\", \"FRI\"], \"startTime\": \"15:00\", "
                "\"endTime\": \"20:59\"}]},"
                "{\"displayName\": \"Shoulder\", \"type\": \"SHOULDER\", \"rates\": [{\"unitPrice\": "
                "\"%6\"}], \"timeOfUse\": "
                "[{\"days\": [\"MON\", \"TUE\", \"WED\", \"THU\", \"FRI\"], \"startTime\": \"07:00\", "
                "\"endTime\": \"14:59\"}]},"
                "{\"displayName\": \"Off peak\", \"type\": \"OFF_PEAK\", \"rates\": [{\"unitPrice\": "
                "\"%7\"}], \"timeOfUse\": "
                "[{\"days\": [\"MON\", \"TUE\", \"WED\", \"THU\", \"FRI\"], \"startTime\": \"21:00\", "
                "\"endTime\": \"06:59\"}, "
                "{\"days\": [\"SAT\", \"SUN\", \"PUBLIC_HOLIDAYS\"], \"startTime\": \"00:00\", \"endTime\": "
                "\"00:00\"}]}]}], "
                "\"controlledLoad\": [{\"displayName\": \"Hot water\", \"rateBlockUType\": \"singleRate\", "
                "\"singleRate\": "
                "{\"displayName\": \"CL1\", \"dailySupplyCharge\": \"0.05\", \"rates\": [{\"unitPrice\": "
                "\"%8\"}]}}], "
                "\"solarFeedInTariff\": [{\"displayName\": \"Feed-in\", \"scheme\": \"OTHER\", "
                "\"payerType\": \"RETAILER\", "
                "\"tariffUType\": \"singleTariff\", \"singleTariff\": {\"rates\": [{\"unitPrice\": "
                "\"%9\"}]}}], "
                "\"discounts\": [{\"displayName\": \"Pay on time\", \"type\": \"CONDITIONAL\", \"category\": "
                "\"PAY_ON_TIME\", "
                "\"methodUType\": \"percentOfUse\", \"percentOfUse\": {\"rate\": \"0.05\"}}], \"fees\": "
                "[{\"type\": \"EXIT\", "
                "\"term\": \"FIXED\", \"amount\": \"55.00\"}]}}}")
                .arg(i + 1)
                .arg(i % 4 + 1)
                .arg(i % 2 ? QStringLiteral("LOCAL") : QStringLiteral("AEST"))
                .arg(1.10 * k, 0, 'f', 4)
                .arg(0.33 * k, 0, 'f', 4)
                .arg(0.22 * k, 0, 'f', 4)
                .arg(0.15 * k, 0, 'f', 4)
                .arg(0.14 * k, 0, 'f', 4)
                .arg(0.04 + 0.01 * (i % 4), 0, 'f', 4);
        QFile f(QStringLiteral("%1/sample-%2.json").arg(folder).arg(i + 1, 2, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            std::exit(1);
        f.write(json.toUtf8());
    }
}

TKorvelODBConnect* sourceOf(const QString& file) {
    auto* db = new TKorvelODBConnect;
    db->setDSNLessConnection(true);
    db->setDatabaseType(dbTypes::sqlite);
    db->setDatabaseName(file);
    db->setConnected(true);
    return db;
}

} // namespace

int main(int argc, char** argv) {
    const bool show = argc > 1 && QByteArray(argv[1]) == "--show";
    if (!show)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (show) {
        if (argc < 4) {
            std::fprintf(stderr, "bench_plans_window --show DATABASE PLANFOLDER [METER CYCLE]\n");
            return 2;
        }
        TKorvelODBConnect* source = sourceOf(QString::fromLocal8Bit(argv[2]));
        auto* w = new TfrmPlanComparison;
        const TResult loaded =
            w->Load(*source, argc > 4 ? std::atoi(argv[4]) : 1, argc > 5 ? std::atoi(argv[5]) : 0);
        if (loaded.failed()) {
            std::fprintf(stderr, "%s\n", qPrintable(loaded.text));
            return 1;
        }
        w->le_PlanFolder->setText(QString::fromLocal8Bit(argv[3]));
        w->resize(1280, 900);
        w->show();
        return app.exec();
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    UseOwnDriverList(dir.path());
    EnsureDatabaseFiles(dir.path());
    const QString folder = dir.filePath(QStringLiteral("plans"));
    writePlans(folder, 20);
    TKorvelODBConnect* source = sourceOf(dir.filePath(kSampleDatabaseFile));
    const Timing t = TimeRuns(runs, [&] {
        TfrmPlanComparison w;
        if (w.Load(*source, 1, 3).failed())
            std::exit(1);
        w.le_PlanFolder->setText(folder);
        w.resize(1280, 900);
        if (w.Compare().failed())
            std::exit(1);
        w.grab();
    });
    std::printf("%-60s median %8.2f ms  min %8.2f ms\n",
                "open the window, compare 20 plans over 92 days, draw it", t.median, t.min);
    return 0;
}
