// ohmix-cli plans check and plans compare, run as the real program on real database files.
#include "core/Schema.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/plans/PlanTestSupport.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace PlanTest;

namespace {

QString writeFile(const QString& folder, const QString& name, const QByteArray& content) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

QByteArray named(QByteArray document, const char* id, const char* name) {
    return document.replace("TEST-1", id).replace("Test plan", name);
}

const QString usageFixed = AllYear(QStringLiteral("1.00"), SingleRate(QStringLiteral("0.30")));
// Peak 15:00-20:59 local time on weekdays at 0.50, else 0.20; paying on time takes 10 % off the bill.
const QString usageLocal =
    QStringLiteral("\"timeZone\": \"LOCAL\", ") +
    AllYear(
        QStringLiteral("0.80"),
        QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
            TouRate(QStringLiteral("PEAK"), QStringLiteral("0.50"),
                    Window(weekdays, QStringLiteral("15:00"), QStringLiteral("20:59"))) +
            ", " +
            TouRate(QStringLiteral("OFF_PEAK"), QStringLiteral("0.20"),
                    Window(weekdays, QStringLiteral("21:00"), QStringLiteral("14:59")) + ", " +
                        Window(QStringLiteral("SAT,SUN"), QStringLiteral("00:00"), QStringLiteral("00:00"))) +
            "]") +
    QStringLiteral(
        ", \"discounts\": [{\"displayName\": \"On time\", \"type\": \"CONDITIONAL\", \"category\": "
        "\"PAY_ON_TIME\", \"methodUType\": \"percentOfBill\", \"percentOfBill\": {\"rate\": \"0.10\"}}]");

} // namespace

TEST(PlansCli, CheckTellsEachPlansSeasonsAndWhatItCannotPriceAndNamesRefusedFiles) {
    const QString folder = TestHome::root() + QStringLiteral("/check");
    writeFile(folder, QStringLiteral("a.json"),
              named(PlanDocument(usageLocal +
                                 QStringLiteral(", \"fees\": [{\"type\": \"EXIT\", \"term\": \"FIXED\", "
                                                "\"amount\": \"50.00\"}]")),
                    "BETA", "Beta plan"));
    writeFile(folder, QStringLiteral("b.json"),
              "{\"data\": {\"planId\": \"BAD\", \"electricityContract\": 42}}");
    const CliRun r = cli({QStringLiteral("plans"), QStringLiteral("check"), folder});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(
        r.out,
        QStringLiteral(
            "BETA\tTest Energy\tBeta plan\t%1\n"
            "  pricing model TIME_OF_USE_CONT_LOAD, times in local time; prices exclude GST unless said\n"
            "  season \"All year\" 01-01 to 12-31: daily supply 0.8000 $/day\n"
            "    PEAK \"PEAK\": 0.5000 $/kWh (MON, TUE, WED, THU, FRI 15:00-20:59)\n"
            "    OFF_PEAK \"OFF_PEAK\": 0.2000 $/kWh (MON, TUE, WED, THU, FRI 21:00-14:59; SAT, SUN all "
            "day)\n"
            "  discount \"On time\" (CONDITIONAL): 10 % of the bill\n"
            "  cannot price: fee EXIT (FIXED, $50.00): charged only when it arises, it has no period\n")
            .arg(QDir::toNativeSeparators(folder + QStringLiteral("/a.json"))));
    EXPECT_EQ(r.err,
              QStringLiteral("Plan document: %1: data.electricityContract: is a number, not an object\n")
                  .arg(QDir::toNativeSeparators(folder + QStringLiteral("/b.json"))));
}

TEST(PlansCli, CompareRanksThePlansAsCsvAgainstTheCurrentPlan) {
    AnalysisFixture f;
    const int meter = f.addMeter(); // NMI 6001999999: Victoria, daylight saving in January
    const int cycle = f.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/01/03")},
                                         {QStringLiteral("dateTo"), QStringLiteral("2024/01/04")}});
    f.addReadings(meter, cycle, QDate(2024, 1, 3), QDate(2024, 1, 4), [](const QDate&, int) {
        FixtureReading r;
        r.kwh = 0.5;
        return r;
    });
    const QString folder = TestHome::root() + QStringLiteral("/compare");
    const QString alpha = writeFile(folder, QStringLiteral("alpha.json"),
                                    named(PlanDocument(usageFixed), "ALPHA", "Alpha plan"));
    writeFile(folder, QStringLiteral("beta.json"), named(PlanDocument(usageLocal), "BETA", "Beta plan"));
    const QStringList args = {QStringLiteral("plans"),
                              QStringLiteral("compare"),
                              QStringLiteral("--meter"),
                              QString::number(meter),
                              QStringLiteral("--from"),
                              QStringLiteral("2024-01-03"),
                              QStringLiteral("--to"),
                              QStringLiteral("2024-01-04"),
                              QStringLiteral("--current"),
                              alpha,
                              QStringLiteral("--db"),
                              f.path(),
                              folder};
    // Alpha: 48 kWh at 0.30 + 2 days at 1.00 = 16.40 + GST = 18.04. Beta: the peak of 15:00 local
    // time is 14:00 AEST in a Victorian summer, 12 kWh at 0.50 + 36 kWh at 0.20 + 2 days at 0.80 =
    // 14.80 + GST = 16.28; paying on time would take 1.63 off.
    const CliRun r = cli(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              QStringLiteral(
                  "rank,planId,brand,name,total,supply,usage,controlledLoad,demand,feedIn,discounts,fees,gst,"
                  "vsCurrent,unpriced\n"
                  "1,BETA,Test Energy,Beta plan,16.28,1.76,14.52,0.00,0.00,0.00,0.00,0.00,1.48,-1.76,"
                  "if you pay on time: -1.63 not applied (On time)\n"
                  "2,ALPHA,Test Energy,Alpha plan,18.04,2.20,15.84,0.00,0.00,0.00,0.00,0.00,1.64,0.00,\n"));
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("The span is 2 days (2024-01-03 to 2024-01-04); per-year figures are its "
                       "totals scaled by 365 / 2.")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("State: VIC (offered from the NMI).")));

    // Meeting the conditions; and Queensland, without daylight saving, moves Beta's peak.
    const CliRun met = cli(args + QStringList{QStringLiteral("--meet-conditions"), QStringLiteral("--state"),
                                              QStringLiteral("qld")});
    EXPECT_EQ(met.code, 0) << met.err.toStdString();
    EXPECT_TRUE(met.out.contains(
        QStringLiteral("\n1,BETA,Test Energy,Beta plan,14.65,1.76,14.52,0.00,0.00,0.00,-1.63,0.00,1.33,"
                       "-3.39,\n")))
        << met.out.toStdString();
    EXPECT_TRUE(met.err.contains(QStringLiteral("State: QLD (from --state).")));

    struct Misuse {
        QStringList args;
        int code;
        const char* says;
    };
    const Misuse misuses[] = {
        {{QStringLiteral("plans"), QStringLiteral("compare"), QStringLiteral("--cycle"),
          QString::number(cycle), QStringLiteral("--meter"), QString::number(meter), folder},
         2,
         "either --cycle ID or --meter ID"},
        {{QStringLiteral("plans"), QStringLiteral("compare"), QStringLiteral("--cycle"),
          QString::number(cycle), QStringLiteral("--state"), QStringLiteral("XYZ"), folder},
         2,
         "--state takes one of NSW, VIC, QLD, SA, WA, TAS, ACT, NT"},
        {{QStringLiteral("plans"), QStringLiteral("compare"), QStringLiteral("--cycle"),
          QString::number(cycle)},
         2,
         "needs plan files"},
        {{QStringLiteral("plans"), QStringLiteral("price")}, 2, "neither check nor compare"},
        {{QStringLiteral("plans"), QStringLiteral("compare"), QStringLiteral("--cycle"), QStringLiteral("99"),
          QStringLiteral("--db"), f.path(), folder},
         1,
         "There is no read cycle 99"},
    };
    for (const Misuse& m : misuses) {
        const CliRun bad = cli(m.args);
        EXPECT_EQ(bad.code, m.code) << m.says;
        EXPECT_TRUE(bad.err.contains(QString::fromLatin1(m.says))) << bad.err.toStdString();
        EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
    }
}

TEST(PlansCli, ACycleComparedAgainstItsOwnBillOnTheSampleDatabase) {
    const QString home = TestHome::root() + QStringLiteral("/cli-sample");
    QDir().mkpath(home);
    EnsureDatabaseFiles(home);
    const QString sample = home + QLatin1Char('/') + kSampleDatabaseFile;
    // Bill 3 of the sample household: peak 0.325, shoulder 0.215, off peak 0.16, controlled load 0.15,
    // meter 1.18 a day, solar 0.05, no discount.
    const QString tou =
        QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
        TouRate(QStringLiteral("PEAK"), QStringLiteral("0.325"),
                Window(weekdays, QStringLiteral("14:00"), QStringLiteral("19:59"))) +
        ", " +
        TouRate(QStringLiteral("SHOULDER"), QStringLiteral("0.215"),
                Window(weekdays, QStringLiteral("07:00"), QStringLiteral("13:59"))) +
        ", " +
        TouRate(QStringLiteral("OFF_PEAK"), QStringLiteral("0.16"),
                Window(weekdays, QStringLiteral("20:00"), QStringLiteral("06:59")) + ", " +
                    Window(QStringLiteral("SAT,SUN"), QStringLiteral("00:00"), QStringLiteral("00:00"))) +
        "]";
    const QString plan = writeFile(
        home, QStringLiteral("bill3.json"),
        PlanDocument(
            AllYear(QStringLiteral("1.18"), tou) +
            QStringLiteral(
                ", \"controlledLoad\": [{\"displayName\": \"CL\", \"rateBlockUType\": \"singleRate\", "
                "\"singleRate\": {\"displayName\": \"CL\", \"rates\": [{\"unitPrice\": \"0.15\"}]}}], "
                "\"solarFeedInTariff\": [{\"displayName\": \"FiT\", \"scheme\": \"OTHER\", \"payerType\": "
                "\"RETAILER\", \"tariffUType\": \"singleTariff\", \"singleTariff\": {\"rates\": "
                "[{\"unitPrice\": \"0.05\"}]}}]")));
    const CliRun r = cli({QStringLiteral("plans"), QStringLiteral("compare"), QStringLiteral("--cycle"),
                          QStringLiteral("3"), QStringLiteral("--db"), sample, plan});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QStringList fields = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 15);
    EXPECT_EQ(fields[13], QStringLiteral("0.00")); // vsCurrent: the bill as the bill check recomputes it
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("Current: my bill (read cycle 3, as the bill check recomputes it), $%1.")
            .arg(fields[4])))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("The span is 92 days (2023-07-01 to 2023-09-30)")));
}
