// Entering a bill without the window: the checks the window and ohmix-cli share (rate dates, the
// fields a meter does not use, the GST conversion, field values), the deemed off-peak kWh of a
// dual-rate meter, and `ohmix-cli bill` on an application folder only the command line has used.
#include "analysis/AnalysisDatabase.h"
#include "analysis/BillEntry.h"
#include "analysis/ReadCycleRecord.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ReadCycleRecord;

namespace {
QDate date(const char* text) {
    return text ? QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd")) : QDate();
}
} // namespace

TEST(RateDates, FirstFailingCheckNamesItsDate) {
    struct Case {
        const char *r1From, *r1To, *r2From, *r2To;
        RateDateField field;
    };
    // The cycle runs from 2021/05/01 to 2021/07/31.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, RateDateField::none},
        {"2021/05/02", "2021/05/03", nullptr, nullptr, RateDateField::none},
        {"2021/05/01", "2021/05/20", nullptr, nullptr,
         RateDateField::rate1From}, // not after the cycle's start
        {"2021/04/30", "2021/05/20", nullptr, nullptr, RateDateField::rate1From},
        {"2021/05/10", "2021/05/10", nullptr, nullptr, RateDateField::rate1To}, // not after its From
        {"2021/05/10", nullptr, nullptr, nullptr, RateDateField::rate1To},      // From without To
        {"2021/05/10", "2021/06/01", "2021/07/31", "2021/08/05",
         RateDateField::rate2From}, // not before the end
        {"2021/05/10", "2021/06/01", "2021/06/02", "2021/06/01", RateDateField::rate2To},
        {nullptr, nullptr, "2021/06/02", "2021/07/31", RateDateField::none},      // each period on its own
        {"2021/05/01", nullptr, "2021/08/01", nullptr, RateDateField::rate1From}, // the first failure wins
        // A rate change begins inside the cycle: after its end it is the From date that is wrong.
        {"2021/08/01", nullptr, nullptr, nullptr, RateDateField::rate1From},
        {"2021/07/31", "2021/08/05", nullptr, nullptr, RateDateField::none}, // the last day
        {nullptr, nullptr, "2021/05/01", "2021/06/01", RateDateField::rate2From},
    };
    const QStringList texts = {QString(), QStringLiteral("Please enter a valid Rate 1 ( From ) date."),
                               QStringLiteral("Please enter a valid Rate 1 ( To ) date."),
                               QStringLiteral("Please enter a valid Rate 2 ( From ) date."),
                               QStringLiteral("Please enter a valid Rate 2 ( To ) date.")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.r1From ? c.r1From : "-") + " " + (c.r1To ? c.r1To : "-") + " " +
                     (c.r2From ? c.r2From : "-") + " " + (c.r2To ? c.r2To : "-"));
        const TRateDateCheck check =
            ValidateRateDates({date("2021/05/01"), date("2021/07/31"), date(c.r1From), date(c.r1To),
                               date(c.r2From), date(c.r2To)});
        EXPECT_EQ(check.field, c.field);
        EXPECT_EQ(check.ok(), c.field == RateDateField::none);
        EXPECT_EQ(check.result.text, texts[int(c.field)]);
    }
}

TEST(ExcludedFields, BandsNotIncludedAndRatePeriodsWithoutDate) {
    AnalysisFixture db;
    const int meter =
        db.addMeter({{QStringLiteral("incShoulder"), 0}, {QStringLiteral("incControlledLoad"), 0}});
    // As the window loads it: with the fields row's lists.
    TKorvelODBConnect connection;
    connection.setDSNLessConnection(true);
    connection.setConnectionString(TestHome::sqliteConnectionString(db.path()));
    connection.setConnected(true);
    TConfig config;
    ASSERT_TRUE(Done(LoadMeterConfig(connection, meter, config)));
    ASSERT_TRUE(config.valid);
    struct Case {
        bool rate1, rate2;
        const char* list;
    };
    // Positions of the readCycle columns (the fields row's defaults).
    const Case cases[] = {
        {false, false,
         "28,29,30,46,47,48,22,23,24,31,32,33,40,41,42,49,50,51,57,58,25,26,27,34,35,36,43,44,45,52,53,54,59,"
         "60"},
        {true, false, "28,29,30,46,47,48,31,32,33,49,50,51,25,26,27,34,35,36,43,44,45,52,53,54,59,60"},
        {true, true, "28,29,30,46,47,48,31,32,33,49,50,51,34,35,36,52,53,54"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExcludedFieldList(config, c.rate1, c.rate2), QString::fromLatin1(c.list));

    // Every band included and both rate changes set: nothing is left out.
    const int full = db.addMeter({{QStringLiteral("nmi"), QStringLiteral("6001000002")}});
    ASSERT_TRUE(Done(LoadMeterConfig(connection, full, config)));
    EXPECT_EQ(ExcludedFieldList(config, true, true), QString());
}

TEST(ExclusiveOfGst, DividesByOnePointOneToFourPlaces) {
    const std::pair<const char*, const char*> cases[] = {
        {"0.2750", "0.2500"}, {"1.1", "1.0000"}, {"0", "0.0000"}, {"0.33", "0.3000"}, {"", ""}, {"abc", ""}};
    for (const auto& [typed, shown] : cases)
        EXPECT_EQ(ExclusiveOfGst(QString::fromLatin1(typed)), QString::fromLatin1(shown)) << typed;
}

TEST(EnteredFields, RefusedValuesNameTheirFieldAndStoreNothing) {
    AnalysisFixture db;
    const int meter = db.addMeter();
    const int cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2021/07/31")},
                                          {QStringLiteral("billTotal"), 10.0}});
    std::vector<std::pair<QString, QString>> before;
    ASSERT_TRUE(Done(ReadEnteredFields(db.session(), cycle, before)));
    ASSERT_EQ(before.size(), size_t(EnteredFieldNames().size()));
    struct Case {
        std::vector<std::pair<QString, QString>> values;
        const char* named;
    };
    const Case cases[] = {
        {{{"peakCharge", "0.3"}, {"peakCharg", "0.3"}}, "\"peakCharg\" is not a field"},
        {{{"peakCharge", "0.3"}, {"billTotal", "12,x"}}, "billTotal must be a number"},
        {{{"rateChange1From", "2021/02/30"}}, "rateChange1From must be a date"},
        {{{"readMonth", "Smarch"}}, "readMonth must be"},
        {{{"readMonth", "13"}}, "readMonth must be a month"},
        {{{"nmiId", "99"}}, "there is no meter 99"},
        {{{"singleRate", "maybe"}}, "singleRate must be True or False"},
        {{{"rateChange1From", "2021/06/01"}, {"rateChange1To", "2021/05/31"}},
         "Please enter a valid Rate 1 ( To ) date."},
        {{{"rateChange2From", "2021/07/31"}, {"rateChange2To", "2021/08/31"}},
         "Please enter a valid Rate 2 ( From ) date."},
        {{{"dateTo", "2021/04/01"}}, "dateTo must not be before dateFrom"},
        // Values that cannot be bills.
        {{{"billTotal", "inf"}}, "billTotal must be a number"},
        {{{"billTotal", "-inf"}}, "billTotal must be a number"},
        {{{"billTotal", "nan"}}, "billTotal must be a number"},
        {{{"billTotal", "1e308"}}, "billTotal must be an amount from -1,000,000 to 1,000,000 dollars"},
        {{{"openingBalance", "-1000000.01"}}, "openingBalance must be an amount"},
        {{{"rebate", "123456789012345678901234567890"}}, "rebate must be an amount"},
        {{{"offPeakCharge", "1e308"}}, "offPeakCharge must be a rate from 0 to 100 dollars per kWh"},
        {{{"peakRate1", "-0.1"}}, "peakRate1 must be a rate from 0 to 100 dollars per kWh"},
        {{{"meterCharge", "100.5"}}, "meterCharge must be a rate from 0 to 100 dollars per day"},
        {{{"peakKwh", "-1"}}, "peakKwh must be 0 kWh or more"},
        {{{"dateFrom", "2021/05/015"}}, "dateFrom must be a date"},
        {{{"dateFrom", "2021/05/01xyz"}}, "dateFrom must be a date"},
        {{{"dateFrom", "0001/01/01"}}, "dateFrom must be a date"},
        {{{"dateTo", "2101/01/01"}}, "dateTo must be a date"},
        {{{"dateFrom", "1989/12/31"}}, "dateFrom must be a date"},
        // A rate change that begins after the bill's end is named by its From date.
        {{{"rateChange1From", "2030/01/01"}},
         "rateChange1From 2030/01/01: Please enter a valid Rate 1 ( From ) date."},
        {{{"rateChange2From", "2021/05/01"}, {"rateChange2To", "2021/06/01"}},
         "rateChange2From 2021/05/01: Please enter a valid Rate 2 ( From ) date."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const TResult r = SetEnteredFields(db.session(), cycle, c.values);
        EXPECT_TRUE(r.failed());
        EXPECT_TRUE(r.text.contains(QString::fromLatin1(c.named))) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(QStringLiteral("Nothing was stored.")));
        std::vector<std::pair<QString, QString>> after;
        ASSERT_TRUE(Done(ReadEnteredFields(db.session(), cycle, after)));
        EXPECT_EQ(after, before);
    }

    // The same checks for the page's values: the first refused field is named, for the focus.
    const TBillEntryCheck page = CheckBillEntry({{QStringLiteral("peakCharge"), QStringLiteral("0.3")},
                                                 {QStringLiteral("billTotal"), QStringLiteral("inf")},
                                                 {QStringLiteral("dateFrom"), QStringLiteral("2021/13/01")}});
    EXPECT_FALSE(page.ok());
    EXPECT_EQ(page.field, BillColumn::billTotal);
    EXPECT_TRUE(page.refusal.text.contains(QStringLiteral("billTotal"))) << page.refusal.text.toStdString();
    EXPECT_TRUE(CheckBillEntry({{QStringLiteral("billTotal"), QStringLiteral("-1000000")},
                                {QStringLiteral("peakCharge"), QStringLiteral("100")},
                                {QStringLiteral("dateTo"), QStringLiteral("31/12/2100")}})
                    .ok());

    // Accepted: texts exactly as typed, dates in any of the forms, months by name, flags, clearing.
    const QString docRef = QStringLiteral("Bill 'A'; DROP TABLE readings --");
    ASSERT_TRUE(Done(SetEnteredFields(db.session(), cycle,
                                      {{QStringLiteral("DOCREF"), docRef},
                                       {QStringLiteral("rateChange1From"), QStringLiteral("01/06/2021")},
                                       {QStringLiteral("rateChange1To"), QStringLiteral("2021-06-30")},
                                       {QStringLiteral("readMonth"), QStringLiteral("july")},
                                       {QStringLiteral("singleRate"), QStringLiteral("True")},
                                       {QStringLiteral("peakCharge"), QStringLiteral("0.2875")},
                                       {QStringLiteral("billTotal"), QString()}})));
    std::vector<std::pair<QString, QString>> after;
    ASSERT_TRUE(Done(ReadEnteredFields(db.session(), cycle, after)));
    QHash<QString, QString> stored;
    for (const auto& [name, text] : after)
        stored.insert(name, text);
    EXPECT_EQ(stored.value(QStringLiteral("docRef")), docRef);
    EXPECT_EQ(stored.value(QStringLiteral("rateChange1From")), QStringLiteral("2021/06/01"));
    EXPECT_EQ(stored.value(QStringLiteral("rateChange1To")), QStringLiteral("2021/06/30"));
    EXPECT_EQ(stored.value(QStringLiteral("readMonth")), QStringLiteral("7"));
    EXPECT_EQ(stored.value(QStringLiteral("singleRate")), QStringLiteral("1"));
    EXPECT_EQ(stored.value(QStringLiteral("peakCharge")), QStringLiteral("0.2875"));
    EXPECT_EQ(stored.value(QStringLiteral("billTotal")), QString());
    EXPECT_EQ(db.session().value(QStringLiteral("SELECT COUNT(*) FROM readCycle")).toInt(), 1);
}

TEST(DeemedOffPeak, DualRateMeterWithoutOffPeakDataSplitsThePeakTotal) {
    struct Case {
        bool dualRate;
        const char* band; // band of every reading
        double deemed;
        bool message;
    };
    // 31 days of 48 readings of 0.5 kWh: 744 kWh; the bill's ratio 100 / (300 + 100) = 0.25.
    const Case cases[] = {
        {true, "PEAK", 186.0, true}, {false, "PEAK", 0.0, false}, {true, "OFFPEAK", 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band) + (c.dualRate ? " dual rate" : ""));
        AnalysisFixture db;
        const int meter = db.addMeter({{QStringLiteral("dualRate"), c.dualRate ? 1 : 0}});
        const int cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                                              {QStringLiteral("dateTo"), QStringLiteral("2021/05/31")},
                                              {QStringLiteral("billTotal"), 100.0},
                                              {QStringLiteral("peakCharge"), 0.3},
                                              {QStringLiteral("peakKwh"), 300.0},
                                              {QStringLiteral("offpeakKwh"), 100.0}});
        const QString band = QString::fromLatin1(c.band);
        db.addReadings(meter, cycle, date("2021/05/01"), date("2021/05/31"), [band](const QDate&, int) {
            return FixtureReading{band, 0.5};
        });
        auto a = db.analyse(cycle);
        EXPECT_NEAR(a->averages().deemedOffPeakKwh, c.deemed, 1e-6);
        const QString label = a->labels().value(QStringLiteral("lbDeemed"));
        if (c.message)
            EXPECT_EQ(
                label,
                QStringLiteral("This is a Single Rate meter, off peak for the analysis is  deemed to be the "
                               "first 186.00 kWh's taken from the total kWh's calculated from the E1 "
                               "register of the actual meter data "));
        else
            EXPECT_TRUE(label.isEmpty()) << label.toStdString();
    }
}

// --- ohmix-cli bill -------------------------------------------------------------------------

namespace {
QMap<QString, QString> fieldsOf(const QString& out) {
    QMap<QString, QString> fields;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        fields.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    return fields;
}
} // namespace

TEST(BillCli, ImportEnterAndVerifyWithoutADisplay) {
    const QString home = TestHome::root() + QStringLiteral("/cli-only");
    const QString out = TestHome::root() + QStringLiteral("/cli-converted");
    CliRun r = cli({QStringLiteral("convert"),
                    TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv")),
                    QStringLiteral("--peak-start"), QStringLiteral("14"), QStringLiteral("--peak-end"),
                    QStringLiteral("40"), QStringLiteral("--out"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList written = QDir(out).entryList({QStringLiteral("*.nem.csv")});
    ASSERT_EQ(written.size(), 1);
    r = cli(
        {QStringLiteral("import"), out + QLatin1Char('/') + written.first(), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    r = cli({QStringLiteral("cycles"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const auto cycleLine = QRegularExpression(QStringLiteral("Cycle (\\d+)\\t(\\S+) to (\\S+)")).match(r.out);
    const auto meterLine = QRegularExpression(QStringLiteral("Meter (\\d+)")).match(r.out);
    ASSERT_TRUE(cycleLine.hasMatch() && meterLine.hasMatch()) << r.out.toStdString();
    const QString cycle = cycleLine.captured(1);
    const QDate from = QDate::fromString(cycleLine.captured(2), QStringLiteral("yyyy/MM/dd"));
    const QDate to = QDate::fromString(cycleLine.captured(3), QStringLiteral("yyyy/MM/dd"));
    ASSERT_GT(from.daysTo(to), 6);

    // The bill has no figures yet: nothing to verify.
    r = cli({QStringLiteral("bill"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QMap<QString, QString> fields = fieldsOf(r.out);
    EXPECT_EQ(fields.size(), EnteredFieldNames().size());
    EXPECT_EQ(fields.value(QStringLiteral("billTotal")), QString());
    r = cli({QStringLiteral("analyse"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no bill total")));

    // A bill with two rate changes.
    const QString change1 = from.addDays(2).toString(QStringLiteral("yyyy/MM/dd"));
    const QString change1End = from.addDays(4).toString(QStringLiteral("yyyy/MM/dd"));
    const QString change2 = from.addDays(5).toString(QStringLiteral("dd/MM/yyyy"));
    const QString change2End = to.toString(QStringLiteral("yyyy/MM/dd"));
    const QStringList sets = {QStringLiteral("docRef=Ref 'one'"),
                              QStringLiteral("billTotal=55.5"),
                              QStringLiteral("peakCharge=0.3"),
                              QStringLiteral("peakRate1=0.31"),
                              QStringLiteral("peakRate2=0.32"),
                              QStringLiteral("offPeakCharge=0.15"),
                              QStringLiteral("offPeakRate1=0.16"),
                              QStringLiteral("offPeakRate2=0.17"),
                              QStringLiteral("meterCharge=1"),
                              QStringLiteral("meterCharge1=1.1"),
                              QStringLiteral("meterCharge2=1.2"),
                              QStringLiteral("solarRate=0.05"),
                              QStringLiteral("rateChange1From=") + change1,
                              QStringLiteral("rateChange1To=") + change1End,
                              QStringLiteral("rateChange2From=") + change2,
                              QStringLiteral("rateChange2To=") + change2End};
    QStringList args = {QStringLiteral("bill"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"),
                        home};
    for (const QString& s : sets)
        args << QStringLiteral("--set") << s;
    r = cli(args);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("bill"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"), home});
    fields = fieldsOf(r.out);
    EXPECT_EQ(fields.value(QStringLiteral("docRef")), QStringLiteral("Ref 'one'"));
    EXPECT_EQ(fields.value(QStringLiteral("billTotal")), QStringLiteral("55.5"));
    EXPECT_EQ(fields.value(QStringLiteral("rateChange1From")), change1);
    EXPECT_EQ(fields.value(QStringLiteral("rateChange2From")),
              from.addDays(5).toString(QStringLiteral("yyyy/MM/dd")));
    EXPECT_EQ(fields.value(QStringLiteral("meterCharge2")), QStringLiteral("1.2"));

    r = cli({QStringLiteral("analyse"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QMap<QString, QString> analysed = fieldsOf(r.out);
    EXPECT_FALSE(analysed.value(QStringLiteral("diff")).isEmpty());
    EXPECT_FALSE(analysed.value(QStringLiteral("diff")).contains(QStringLiteral("+ -")));
    EXPECT_NE(analysed.value(QStringLiteral("plusMeter")), QStringLiteral("0.00"));

    // Refused: the field is named and nothing changes.
    struct Refusal {
        const char* set;
        const char* named;
    };
    const Refusal refusals[] = {{"peakCharg=0.2", "\"peakCharg\" is not a field"},
                                {"billTotal=abc", "billTotal must be a number"},
                                {"billTotal=inf", "billTotal must be a number"},
                                {"offPeakCharge=1e308", "offPeakCharge must be a rate"},
                                {"rateChange1From=2030/01/01",
                                 "rateChange1From 2030/01/01: Please enter a valid Rate 1 ( From ) date."},
                                {"rateChange1To=2021/13/40", "rateChange1To must be a date"},
                                {"rateChange1To=1999/01/01", "Please enter a valid Rate 1 ( To ) date."}};
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.set);
        r = cli({QStringLiteral("bill"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"), home,
                 QStringLiteral("--set"), QStringLiteral("peakCharge=0.99"), QStringLiteral("--set"),
                 QString::fromLatin1(f.set)});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(f.named))) << r.err.toStdString();
        r = cli({QStringLiteral("bill"), QStringLiteral("--cycle"), cycle, QStringLiteral("--home"), home});
        EXPECT_EQ(fieldsOf(r.out), fields);
    }

    // A new read cycle for the next bill.
    const QString nextFrom = to.addDays(1).toString(QStringLiteral("yyyy/MM/dd"));
    const QString nextTo = to.addDays(30).toString(QStringLiteral("yyyy/MM/dd"));
    r = cli({QStringLiteral("bill"), QStringLiteral("--new"), QStringLiteral("--meter"),
             meterLine.captured(1), QStringLiteral("--from"), nextFrom, QStringLiteral("--to"), nextTo,
             QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("cycles"), QStringLiteral("--home"), home});
    EXPECT_TRUE(r.out.contains(nextFrom + QStringLiteral(" to ") + nextTo)) << r.out.toStdString();
    r = cli({QStringLiteral("bill"), QStringLiteral("--new"), QStringLiteral("--meter"),
             QStringLiteral("999"), QStringLiteral("--from"), nextFrom, QStringLiteral("--to"), nextTo,
             QStringLiteral("--home"), home});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("There is no meter 999")));
    for (const char* day : {"2022/01/015", "2022/01/01xyz", "0001/01/01"}) {
        r = cli({QStringLiteral("bill"), QStringLiteral("--new"), QStringLiteral("--meter"),
                 meterLine.captured(1), QStringLiteral("--from"), QString::fromLatin1(day),
                 QStringLiteral("--to"), nextTo, QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, 1) << day;
        EXPECT_TRUE(r.err.contains(QStringLiteral("--from must be a date"))) << r.err.toStdString();
    }
}
