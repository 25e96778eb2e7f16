// Reading plan documents: what is read, and the refusals that name the file and the JSON path. The
// real documents are those the Consumer Data Standards' mock data holder carries (tests/data/plans).
#include "plans/PlanDescription.h"
#include "plans/PlanReader.h"
#include "tests/plans/PlanTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace PlanTest;

namespace {

const QString touRates =
    QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [%1, %2, %3]")
        .arg(TouRate(QStringLiteral("PEAK"), QStringLiteral("0.40"),
                     Window(weekdays, QStringLiteral("15:00"), QStringLiteral("20:59"))),
             TouRate(QStringLiteral("SHOULDER"), QStringLiteral("0.25"),
                     Window(weekdays, QStringLiteral("07:00"), QStringLiteral("14:59"))),
             TouRate(QStringLiteral("OFF_PEAK"), QStringLiteral("0.10"),
                     Window(everyDay, QStringLiteral("21:00"), QStringLiteral("ENDTIME"))));

QString refusal(const QByteArray& json) {
    const TPlanRead r = ReadPlanJson(json, QStringLiteral("plans/offer.json"));
    EXPECT_TRUE(r.result.failed());
    EXPECT_EQ(r.result.caption, QStringLiteral("Plan document"));
    return r.result.text;
}

} // namespace

TEST(PlanReader, RefusesWhatIsNotAPlanOrHasAFieldOfTheWrongKindNamingFileAndPath) {
    const QString file = QDir::toNativeSeparators(QStringLiteral("plans/offer.json")) + QStringLiteral(": ");
    struct Case {
        QByteArray json;
        QString text;
    };
    const Case cases[] = {
        {PlanDocument(AllYear(QStringLiteral("0"),
                              QString(touRates).replace(QStringLiteral("ENDTIME"), QStringLiteral("25:00")))),
         "data.electricityContract.tariffPeriod[0].timeOfUseRates[2].timeOfUse[0].endTime: \"25:00\" is not "
         "a time of "
         "day (HH:MM)"},
        {PlanDocument(AllYear(QStringLiteral("0"), QString(touRates).replace(QStringLiteral("\"ENDTIME\""),
                                                                             QStringLiteral("659")))),
         "data.electricityContract.tariffPeriod[0].timeOfUseRates[2].timeOfUse[0].endTime: is a number, not "
         "a text"},
        {PlanDocument(AllYear(QStringLiteral("0"),
                              QString(touRates).replace(QStringLiteral("ENDTIME"),
                                                        QStringLiteral("2023-11-24T09:22:19.436Z")))),
         "data.electricityContract.tariffPeriod[0].timeOfUseRates[2].timeOfUse[0].endTime: "
         "\"2023-11-24T09:22:19.436Z\" is "
         "not a time of day (HH:MM)"},
        {PlanDocument(AllYear(QStringLiteral("0"),
                              QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": "
                                             "{\"rates\": [{\"unitPrice\": 0.25}]}"))),
         "data.electricityContract.tariffPeriod[0].singleRate.rates[0].unitPrice: is a number, not a text"},
        {PlanDocument(
             AllYear(QStringLiteral("0"),
                     QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": "
                                    "{\"rates\": [{\"unitPrice\": \"0.25\", \"volume\": \"80.60\"}]}"))),
         "data.electricityContract.tariffPeriod[0].singleRate.rates[0].volume: is a text, not a number"},
        {PlanDocument(AllYear(QStringLiteral("0"),
                              QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": "
                                             "{\"rates\": [{\"unitPrice\": \"25c\"}]}"))),
         "data.electricityContract.tariffPeriod[0].singleRate.rates[0].unitPrice: \"25c\" is not an amount "
         "(digits with a \".\")"},
        {PlanDocument(AllYear(QStringLiteral("0"),
                              QStringLiteral("\"rateBlockUType\": \"singleRate\", \"singleRate\": "
                                             "{\"rates\": [{\"unitPrice\": \"0.25\", \"measureUnit\": "
                                             "\"CENTS\"}]}"))),
         "data.electricityContract.tariffPeriod[0].singleRate.rates[0].measureUnit: \"CENTS\" is not one of "
         "KWH, KVA, KVAR, "
         "KVARH, KW, DAYS, METER, MONTH"},
        {PlanDocument(AllYear(QStringLiteral("0"), QStringLiteral("\"rateBlockUType\": \"flatRate\""))),
         "data.electricityContract.tariffPeriod[0].rateBlockUType: \"flatRate\" is not one of singleRate, "
         "timeOfUseRates, "
         "demandCharges"},
        {PlanDocument(QStringLiteral("\"tariffPeriod\": [{\"startDate\": \"2022-04-07T21:58:39.907Z\", "
                                     "\"endDate\": \"12-31\", ") +
                      SingleRate(QStringLiteral("0.2")) + "}]"),
         "data.electricityContract.tariffPeriod[0].startDate: \"2022-04-07T21:58:39.907Z\" is not a month "
         "and day (mm-dd)"},
        {PlanDocument(
             AllYear(QStringLiteral("0"),
                     QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
                         TouRate(QStringLiteral("PEAK"), QStringLiteral("0.4"),
                                 Window(QStringLiteral("WEEKDAYS"), QStringLiteral("15:00"),
                                        QStringLiteral("20:59"))) +
                         "]")),
         "data.electricityContract.tariffPeriod[0].timeOfUseRates[0].timeOfUse[0].days[0]: \"WEEKDAYS\" is "
         "not one of MON, "
         "TUE, WED, THU, FRI, SAT, SUN, PUBLIC_HOLIDAYS"},
        {PlanDocument(
             AllYear(QStringLiteral("0"), SingleRate(QStringLiteral("0.2"))) +
             ", \"discounts\": [{\"displayName\": \"Big\", \"type\": \"GUARANTEED\", \"methodUType\": "
             "\"percentOfBill\", \"percentOfBill\": {\"rate\": \"7\"}}]"),
         "data.electricityContract.discounts[0].percentOfBill.rate: 7 is not a rate: rates are fractions "
         "(0.05 is 5 %)"},
        {PlanDocument(QStringLiteral("\"tariffPeriod\": {}")),
         "data.electricityContract.tariffPeriod: is an object, not a list"},
        {PlanDocument(QStringLiteral("\"tariffPeriod\": []")),
         "data.electricityContract.tariffPeriod: holds no tariff period"},
        {QByteArray("{\"data\": {\"planId\": \"X\", \"electricityContract\": {\"tariffPeriod\": []}}}"),
         "data.electricityContract.pricingModel: is missing"},
        {QByteArray("{\"planId\": \"X\", \"fuelType\": \"GAS\", \"gasContract\": {}}"),
         "electricityContract: is missing: this is a gas plan, it has no electricity prices"},
        {QByteArray("[{\"planId\": \"X\"}]"), "not a plan document: it holds a list, not an object"},
        {QByteArray("{\"data\": {\"accountId\": \"123\"}}"),
         "not a plan document: it has no planId and no electricityContract"},
        {QByteArray("{\"planId\": \"X\", "),
         "not a plan document: the JSON is unreadable at character 16 (unterminated object)"},
    };
    for (const Case& c : cases) {
        const QString text = refusal(c.json);
        EXPECT_TRUE(text.startsWith(file + c.text))
            << text.toStdString() << "\n  expected: " << c.text.toStdString();
    }
}

TEST(PlanReader, ReadsAPlanAsServedOrBareWithItsParts) {
    const QString contract =
        QStringLiteral("\"timeZone\": \"LOCAL\", \"billFrequency\": [\"P1M\"], ") +
        AllYear(QStringLiteral("1.10"), touRates).replace(QStringLiteral("ENDTIME"), QStringLiteral("06:59"));
    const TPlan served =
        Plan(contract, QStringLiteral("\"brand\": \"TST\", \"effectiveFrom\": \"2024-01-01\""));
    EXPECT_EQ(served.planId, QStringLiteral("TEST-1"));
    EXPECT_EQ(served.brandText(), QStringLiteral("Test Energy"));
    EXPECT_EQ(served.pricingModel, QStringLiteral("TIME_OF_USE_CONT_LOAD"));
    EXPECT_TRUE(served.localTime);
    EXPECT_EQ(served.billMonths, 1);
    ASSERT_EQ(served.tariffPeriods.size(), 1u);
    const TTariffPeriod& p = served.tariffPeriods[0];
    EXPECT_DOUBLE_EQ(p.dailySupply, 1.10);
    ASSERT_EQ(p.blocks.size(), 3u);
    EXPECT_EQ(p.blocks[0].type, QStringLiteral("PEAK"));
    EXPECT_EQ(p.blocks[0].windows[0].startMinute, 15 * 60);
    EXPECT_EQ(p.blocks[0].windows[0].endMinute, 21 * 60); // "20:59" ends at 21:00
    EXPECT_EQ(p.blocks[2].windows[0].endMinute, 7 * 60);

    // The bare plan object reads the same, its paths without "data.".
    const QByteArray bare = QByteArray(PlanDocument(contract)).replace("{\"data\": ", "").chopped(1);
    const TPlanRead r = ReadPlanJson(bare, QStringLiteral("bare.json"));
    ASSERT_FALSE(r.result.failed()) << r.result.text.toStdString();
    EXPECT_EQ(r.plan.tariffPeriods[0].path, QStringLiteral("electricityContract.tariffPeriod[0]"));
}

TEST(PlanReader, PublishedExampleDocumentsOfThreeRetailers) {
    // Energy Locals' electricity plan reads; Globird's dual-fuel and Red Energy's gas plan carry
    // no electricity prices and are refused, each naming its file.
    const QString folder = TestHome::testData(QStringLiteral("plans/published"));
    const TPlanSet set = ReadPlanSet({folder});
    ASSERT_EQ(set.plans.size(), 1u);
    const TPlan& lcl = set.plans[0];
    EXPECT_EQ(lcl.planId, QStringLiteral("LCL91113MRE1@EME"));
    EXPECT_EQ(lcl.brandText(), QStringLiteral("Energy Locals"));
    EXPECT_EQ(lcl.displayName, QStringLiteral("sonnenFlat Autonomy"));
    EXPECT_EQ(lcl.distributors, QStringList({QStringLiteral("Ausgrid")}));
    EXPECT_EQ(lcl.pricingModel, QStringLiteral("SINGLE_RATE"));
    EXPECT_EQ(lcl.billMonths, 3);
    ASSERT_EQ(lcl.tariffPeriods.size(), 1u);
    EXPECT_DOUBLE_EQ(lcl.tariffPeriods[0].blocks[0].steps[0].unitPrice, 10.00);
    EXPECT_EQ(DescribePlan(lcl),
              QStringList(
                  {QStringLiteral("pricing model SINGLE_RATE, times in AEST; prices exclude GST unless said"),
                   QStringLiteral("season \"LCL Tariff\" 01-01 to 12-31: daily supply 0.0000 $/day"),
                   QStringLiteral("  SINGLE_RATE \"LCL Single Rate\": 10.0000 $/kWh")}));
    EXPECT_TRUE(CannotPrice(lcl).isEmpty());

    ASSERT_EQ(set.refused.size(), 2u);
    const QString dir = QDir::toNativeSeparators(folder + QLatin1Char('/'));
    EXPECT_EQ(set.refused[0].text,
              dir +
                  QStringLiteral(
                      "GLO-plan.json: electricityContract: is missing: the plan has no electricity prices"));
    EXPECT_EQ(set.refused[1].text,
              dir + QStringLiteral("RED-plan.json: electricityContract: is missing: this is a gas "
                                   "plan, it has no electricity prices"));

    // A name that is neither a file nor a folder is refused too.
    const TPlanSet missing = ReadPlanSet({folder + QStringLiteral("/none.json")});
    ASSERT_EQ(missing.refused.size(), 1u);
    EXPECT_TRUE(missing.refused[0].text.endsWith(QStringLiteral("none.json: no such file")));
}
