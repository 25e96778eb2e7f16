// Times the plan comparison: one year of a meter's half-hours (17,520 per channel: general,
// controlled load, solar export) read from the database once through the real ODBC driver, then
// priced under 100 generated plans of every kind (single rate, time of use in AEST and in local
// time with daylight saving, stepped rates, demand charges, controlled load, time-varying feed-in,
// public holidays, discounts and fees).
//
//   bench_plans [RUNS]        (default: 10 runs)
#include "bench/BenchSupport.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TKorvelStatement.h"
#include "plans/MeterHalfHours.h"
#include "plans/PlanComparison.h"
#include "plans/PlanReader.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

QString intervalEnd(int n) {
    if (n == 48)
        return QStringLiteral("00:00");
    return QStringLiteral("%1:%2").arg(n / 2).arg(n % 2 ? QStringLiteral("30") : QStringLiteral("00"));
}

void stopOn(bool ok, const QString& what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(what));
        std::exit(1);
    }
}

// A year of half-hours of one meter in one read cycle.
int makeYear(TOdbcSession& s, const QDate& first) {
    stopOn(s.exec(QStringLiteral("INSERT INTO meter (nmi, state) VALUES ('4102000001', 'NSW')")),
           s.lastError());
    const int meter = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    stopOn(s.exec(QStringLiteral("INSERT INTO readCycle (nmiId, dateFrom, dateTo) VALUES (?, ?, ?)"),
                  {meter, KorvelSql::DateToSqlString(first),
                   KorvelSql::DateToSqlString(first.addYears(1).addDays(-1))}),
           s.lastError());
    const int cycle = s.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    stopOn(s.begin(), s.lastError());
    TOdbcStatement insert =
        s.prepare(QStringLiteral("INSERT INTO readings (meterId, periodId, pollDate, pollTime, kwh, "
                                 "periodType, peakPart, controlledLoad, solarPart) VALUES (?, ?, ?, ?, "
                                 "?, 'OFFPEAK', 0, ?, ?)"));
    for (QDate d = first; d < first.addYears(1); d = d.addDays(1))
        for (int n = 1; n <= 48; ++n) {
            const double kwh = ((d.dayOfYear() * 7 + n * 13) % 97) / 100.0 + 0.05;
            const double controlled = n <= 8 ? 0.6 : 0.0;
            const double solar = n >= 18 && n <= 32 ? ((d.day() + n) % 9) / 10.0 : 0.0;
            stopOn(insert.exec(
                       {meter, cycle, KorvelSql::DateToSqlString(d), intervalEnd(n), kwh, controlled, solar}),
                   insert.lastError());
        }
    stopOn(s.commit(), s.lastError());
    return meter;
}

QString rate(double price) {
    return QStringLiteral("{\"unitPrice\": \"%1\"}").arg(price, 0, 'f', 4);
}

QString window(const QString& days, const QString& start, const QString& end) {
    return QStringLiteral("{\"days\": [%1], \"startTime\": \"%2\", \"endTime\": \"%3\"}")
        .arg(days, start, end);
}

// Plan i of the set: its kind cycles through eight shapes, its prices vary with i.
QByteArray planDocument(int i) {
    const double k = 1 + (i % 13) * 0.01;
    const QString weekdays = QStringLiteral("\"MON\", \"TUE\", \"WED\", \"THU\", \"FRI\"");
    const QString weekend = QStringLiteral("\"SAT\", \"SUN\", \"PUBLIC_HOLIDAYS\"");
    const QString tou =
        QStringLiteral(
            "\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": ["
            "{\"displayName\": \"Peak\", \"type\": \"PEAK\", \"rates\": [%1], \"timeOfUse\": [%4]},"
            "{\"displayName\": \"Shoulder\", \"type\": \"SHOULDER\", \"rates\": [%2], \"timeOfUse\": [%5]},"
            "{\"displayName\": \"Off peak\", \"type\": \"OFF_PEAK\", \"rates\": [%3], \"timeOfUse\": [%6, "
            "%7]}]")
            .arg(rate(0.42 * k), rate(0.27 * k), rate(0.17 * k),
                 window(weekdays, QStringLiteral("15:00"), QStringLiteral("20:59")),
                 window(weekdays, QStringLiteral("07:00"), QStringLiteral("14:59")),
                 window(weekdays, QStringLiteral("21:00"), QStringLiteral("06:59")),
                 window(weekend, QStringLiteral("00:00"), QStringLiteral("00:00")));
    const QString single =
        QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": {\"displayName\": \"Anytime\", "
                       "\"period\": \"P1D\", \"rates\": [{\"unitPrice\": \"%1\", \"volume\": 10}, %2]}")
            .arg(0.25 * k, 0, 'f', 4)
            .arg(rate(0.31 * k));
    const QString demandPeriod =
        QStringLiteral(
            ", {\"displayName\": \"Demand\", \"startDate\": \"01-01\", \"endDate\": \"12-31\", \"type\": "
            "\"NETWORK\", \"rateBlockUType\": \"demandCharges\", \"demandCharges\": [{\"displayName\": "
            "\"Peak "
            "demand\", \"amount\": \"%1\", \"days\": [%2], \"startTime\": \"16:00\", \"endTime\": \"19:59\", "
            "\"minDemand\": \"1.5\", \"measurementPeriod\": \"MONTH\", \"chargePeriod\": \"DAY\"}]}")
            .arg(0.30 * k, 0, 'f', 4)
            .arg(weekdays);
    const int kind = i % 8;
    const QString rates = kind % 2 == 0 ? tou : single;
    QString contract =
        QStringLiteral(
            "\"pricingModel\": \"TIME_OF_USE_CONT_LOAD\", \"timeZone\": \"%1\", "
            "\"billFrequency\": [\"P3M\"], \"tariffPeriod\": [{\"displayName\": \"Summer\", "
            "\"startDate\": \"11-01\", \"endDate\": \"03-31\", \"dailySupplyCharge\": \"%2\", %3}, "
            "{\"displayName\": \"Winter\", \"startDate\": \"04-01\", \"endDate\": \"10-31\", "
            "\"dailySupplyCharge\": \"%2\", %3}%4]")
            .arg(kind >= 4 ? QStringLiteral("LOCAL") : QStringLiteral("AEST"))
            .arg(1.05 * k, 0, 'f', 4)
            .arg(rates, kind == 2 || kind == 5 ? demandPeriod : QString());
    contract +=
        QStringLiteral(
            ", \"controlledLoad\": [{\"displayName\": \"CL\", \"rateBlockUType\": \"singleRate\", "
            "\"singleRate\": {\"displayName\": \"CL\", \"dailySupplyCharge\": \"0.05\", \"rates\": [%1]}}]")
            .arg(rate(0.15 * k));
    contract += kind == 3 || kind == 6
                    ? QStringLiteral(
                          ", \"solarFeedInTariff\": [{\"displayName\": \"Varying\", \"scheme\": \"OTHER\", "
                          "\"payerType\": \"RETAILER\", \"tariffUType\": \"timeVaryingTariffs\", "
                          "\"timeVaryingTariffs\": [{\"displayName\": \"Evening\", \"rates\": [%1], "
                          "\"timeVariations\": [{\"days\": [%2, %3], \"startTime\": \"16:00\", \"endTime\": "
                          "\"20:59\"}]}, {\"displayName\": \"Day\", \"rates\": [%4], \"timeVariations\": "
                          "[{\"days\": [%2, %3], \"startTime\": \"07:00\", \"endTime\": \"15:59\"}]}]}]")
                          .arg(rate(0.12), weekdays, weekend, rate(0.03))
                    : QStringLiteral(
                          ", \"solarFeedInTariff\": [{\"displayName\": \"Flat\", \"scheme\": \"OTHER\", "
                          "\"payerType\": \"RETAILER\", \"tariffUType\": \"singleTariff\", \"singleTariff\": "
                          "{\"rates\": [%1]}}]")
                          .arg(rate(0.05 * k));
    contract += QStringLiteral(", \"discounts\": [{\"displayName\": \"Pay on time\", \"type\": "
                               "\"CONDITIONAL\", \"category\": \"PAY_ON_TIME\", "
                               "\"methodUType\": \"percentOfUse\", \"percentOfUse\": {\"rate\": \"0.07\"}}], "
                               "\"fees\": [{\"type\": \"MEMBERSHIP\", "
                               "\"term\": \"MONTHLY\", \"amount\": \"2.00\"}, {\"type\": \"EXIT\", \"term\": "
                               "\"FIXED\", \"amount\": \"50\"}]");
    return QStringLiteral("{\"data\": {\"planId\": \"BENCH-%1\", \"brandName\": \"Retailer %2\", "
                          "\"displayName\": \"Plan "
                          "%1\", \"electricityContract\": {%3}}}")
        .arg(i)
        .arg(i % 10)
        .arg(contract)
        .toUtf8();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    UseOwnDriverList(dir.path());
    const QString file = dir.filePath(QStringLiteral("plans.mrdb"));
    stopOn(CreateEmptyDatabaseFile(file).ok(), QStringLiteral("cannot make the database"));
    TOdbcSession s;
    stopOn(s.open(SqliteConnectText(file)), s.lastError());
    stopOn(ApplySchema(s, SchemaKind::MeterReadings).ok(), QStringLiteral("cannot make the schema"));
    const QDate first(2023, 1, 1), last(2023, 12, 31);
    const int meter = makeYear(s, first);

    std::vector<TPlan> plans;
    const Timing read = TimeRuns(runs, [&] {
        plans.clear();
        for (int i = 0; i < 100; ++i) {
            TPlanRead r = ReadPlanJson(planDocument(i), QStringLiteral("bench.json"));
            stopOn(!r.result.failed(), r.result.text);
            plans.push_back(std::move(r.plan));
        }
    });
    TPricingOptions options;
    options.state = TState::NSW;
    THalfHours halfHours;
    TComparison comparison;
    const Timing load = TimeRuns(runs, [&] {
        const TResult r = LoadMeterHalfHours(s, meter, first, last, halfHours);
        stopOn(!r.failed(), r.text);
    });
    const Timing price = TimeRuns(runs, [&] { comparison = ComparePlans(plans, halfHours, options); });
    const Timing total = TimeRuns(runs, [&] {
        THalfHours h;
        stopOn(!LoadMeterHalfHours(s, meter, first, last, h).failed(), QStringLiteral("load"));
        comparison = ComparePlans(plans, h, options);
    });

    std::printf("one year of half-hours: %d days, %lld half-hours per channel; 100 plans; %d runs\n",
                halfHours.dayCount, static_cast<long long>(halfHours.readings), runs);
    std::printf("%-52s median %8.2f ms  min %8.2f ms\n", "reading 100 plan documents (JSON)", read.median,
                read.min);
    std::printf("%-52s median %8.2f ms  min %8.2f ms\n", "reading the year of half-hours (ODBC)", load.median,
                load.min);
    std::printf("%-52s median %8.2f ms  min %8.2f ms\n", "pricing and ranking 100 plans", price.median,
                price.min);
    std::printf("%-52s median %8.2f ms  min %8.2f ms  (goal < 1000 ms)\n", "read once + 100 plans priced",
                total.median, total.min);
    std::printf("%-52s median %8.3f ms\n", "per plan-year (pricing only)", price.median / 100);
    std::printf("cheapest: %s %.2f; dearest: %s %.2f\n", qPrintable(comparison.rows.front().cost.planId),
                comparison.rows.front().cost.total, qPrintable(comparison.rows.back().cost.planId),
                comparison.rows.back().cost.total);
    return total.median < 1000 ? 0 : 1;
}
