// The sample database made at start-up: one household's year of half-hour readings in four bills,
// made by resources/sample/make_sample.sh through the real converter and importer.
#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "analysis/CycleAverages.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/TestHome.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const QString kDay = QStringLiteral("yyyy/MM/dd");

QDate Day(const QVariant& v) {
    return QDate::fromString(v.toString().left(10), kDay);
}

class SampleDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QString(TestHome::root() + QStringLiteral("/sample-database"));
        QDir().mkpath(*folder);
        EnsureDatabaseFiles(*folder);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(session.open(SqliteConnectText(QDir(*folder).filePath(kSampleDatabaseFile))))
            << session.lastError().toStdString();
    }

    struct Cycle {
        int id;
        QDate from, to;
        int readMonth;
        qint64 recsImported;
    };
    std::vector<Cycle> cycles() {
        std::vector<Cycle> out;
        for (const QVariantList& r : session.rows(QStringLiteral(
                 "SELECT id, dateFrom, dateTo, readMonth, recsImported FROM readCycle ORDER BY dateFrom")))
            out.push_back({r[0].toInt(), Day(r[1]), Day(r[2]), r[3].toInt(), r[4].toLongLong()});
        return out;
    }
    double sum(const QString& expression, int cycle, const QString& condition = QString()) {
        return session
            .value(QStringLiteral("SELECT sum(%1) FROM readings WHERE periodId = ? %2")
                       .arg(expression, condition),
                   {cycle})
            .toDouble();
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) {
        return session.value(sql, params).toLongLong();
    }

    static QString* folder;
    TOdbcSession session;
};
QString* SampleDatabase::folder = nullptr;

TEST_F(SampleDatabase, OneMeterWhoseTariffFlagsMatchItsReadings) {
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM meter")), 1);
    const int meterId = session.value(QStringLiteral("SELECT id FROM meter")).toInt();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM readings WHERE meterId <> ?"), {meterId}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM readCycle WHERE nmiId <> ?"), {meterId}), 0);

    // Read as the program reads a meter's configuration.
    TConfig config;
    ASSERT_TRUE(Done(ReadMeterConfig(session, meterId, config)));
    EXPECT_TRUE(config.incPeak);
    EXPECT_TRUE(config.incShoulder);
    EXPECT_TRUE(config.incOffPeak);
    EXPECT_TRUE(config.incControlledLoad);
    EXPECT_TRUE(config.solarGeneration);
    EXPECT_FALSE(config.dualRate);
    EXPECT_FALSE(config.excludeLastDay); // every cycle's last day was imported
    EXPECT_FLOAT_EQ(config.gstRate, 10.0f);
    EXPECT_GE(config.decimalPlaces, 2);
    EXPECT_LE(config.decimalPlaces, 6);
    EXPECT_EQ(config.billDecimalPlaces, 2);

    // Each band the meter claims has readings, on weekdays only for peak and shoulder.
    for (const char* band : {"PEAK", "SHOULDER", "OFFPEAK"}) {
        SCOPED_TRACE(band);
        EXPECT_GT(count(QStringLiteral("SELECT count(*) FROM readings WHERE periodType = ? AND kwh > 0"),
                        {QString::fromLatin1(band)}),
                  0);
    }
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM readings WHERE periodType IN ('PEAK', 'SHOULDER') AND "
                             "strftime('%w', replace(pollDate, '/', '-')) IN ('0', '6')")),
        0);
    EXPECT_GT(session.value(QStringLiteral("SELECT sum(controlledLoad) FROM readings")).toDouble(), 0.0);
    EXPECT_GT(session.value(QStringLiteral("SELECT sum(solarPart) FROM readings")).toDouble(), 0.0);
}

TEST_F(SampleDatabase, FourCyclesCoverAYearDayAfterDayWithEveryHalfHour) {
    const std::vector<Cycle> all = cycles();
    ASSERT_EQ(all.size(), 4u);
    for (size_t i = 0; i < all.size(); ++i) {
        const Cycle& c = all[i];
        SCOPED_TRACE("cycle " + std::to_string(c.id));
        ASSERT_TRUE(c.from.isValid() && c.to.isValid());
        if (i > 0) {
            EXPECT_EQ(c.from, all[i - 1].to.addDays(1)) << "cycles overlap or leave a gap";
        }
        EXPECT_EQ(c.readMonth, c.to.month());
        const qint64 stored =
            count(QStringLiteral("SELECT count(*) FROM readings WHERE periodId = ?"), {c.id});
        EXPECT_EQ(c.recsImported, stored);
        const qint64 days = c.from.daysTo(c.to) + 1;
        // The last-day rule may leave a cycle's last day out, never more.
        EXPECT_TRUE(stored == days * 48 || stored == (days - 1) * 48)
            << stored << " readings in " << days << " days";
        EXPECT_EQ(
            count(QStringLiteral(
                      "SELECT count(*) FROM readings WHERE periodId = ? AND (pollDate < ? OR pollDate > ?)"),
                  {c.id, c.from.toString(kDay), c.to.toString(kDay)}),
            0);
    }
    const qint64 span = all.front().from.daysTo(all.back().to) + 1;
    EXPECT_TRUE(span == 365 || span == 366) << span;

    const qint64 total = count(QStringLiteral("SELECT count(*) FROM readings"));
    EXPECT_GE(total, 17472);
    EXPECT_LE(total, 17520);

    // Every day holds the 48 interval ends once, and the ids run in time order.
    QStringList ends;
    for (int n = 1; n <= 48; ++n)
        ends << (n == 48 ? QStringLiteral("00:00")
                         : QStringLiteral("%1:%2").arg(n / 2).arg(n % 2 ? "30" : "00"));
    const QSet<QString> expectedEnds(ends.begin(), ends.end());
    QString day;
    QSet<QString> seen;
    int position = 0;
    int badDays = 0;
    bool inOrder = true;
    for (const QVariantList& r :
         session.rows(QStringLiteral("SELECT pollDate, pollTime FROM readings ORDER BY id"))) {
        const QString d = r[0].toString();
        if (d != day) {
            if (!day.isEmpty() && seen != expectedEnds)
                ++badDays;
            if (!day.isEmpty() && d < day)
                inOrder = false;
            day = d;
            seen.clear();
            position = 0;
        }
        if (r[1].toString() != ends.value(position++))
            inOrder = false;
        seen.insert(r[1].toString());
    }
    if (seen != expectedEnds)
        ++badDays;
    EXPECT_EQ(badDays, 0) << "days without exactly the 48 half-hours";
    EXPECT_TRUE(inOrder) << "ORDER BY id is not the time order";
}

TEST_F(SampleDatabase, BillKwhFiguresAreTheSumsOfTheirReadings) {
    const std::vector<Cycle> all = cycles();
    ASSERT_FALSE(all.empty());
    for (const Cycle& c : all) {
        SCOPED_TRACE("cycle " + std::to_string(c.id));
        const QVariantList bill =
            session
                .rows(QStringLiteral("SELECT peakKwh, shoulderKwh, offpeakKwh, controlledLoadkKwh, "
                                     "solarKwh, totalKWH, daysInPeriod FROM readCycle WHERE id = ?"),
                      {c.id})
                .front();
        const double peak = sum(QStringLiteral("kwh"), c.id, QStringLiteral("AND periodType = 'PEAK'"));
        const double shoulder =
            sum(QStringLiteral("kwh"), c.id, QStringLiteral("AND periodType = 'SHOULDER'"));
        const double offPeak = sum(QStringLiteral("kwh"), c.id, QStringLiteral("AND periodType = 'OFFPEAK'"));
        const double controlled = sum(QStringLiteral("controlledLoad"), c.id);
        const double solar = sum(QStringLiteral("solarPart"), c.id);
        // Readings carry three decimals, so the bill's figures are exact to the Wh.
        EXPECT_NEAR(bill[0].toDouble(), peak, 0.0005);
        EXPECT_NEAR(bill[1].toDouble(), shoulder, 0.0005);
        EXPECT_NEAR(bill[2].toDouble(), offPeak, 0.0005);
        EXPECT_NEAR(bill[3].toDouble(), controlled, 0.0005);
        EXPECT_NEAR(bill[4].toDouble(), solar, 0.0005);
        EXPECT_NEAR(bill[5].toDouble(), peak + shoulder + offPeak + controlled, 0.0005);
        EXPECT_GT(peak * shoulder * offPeak * controlled * solar, 0.0) << "a band without energy";
        EXPECT_EQ(bill[6].toLongLong() * 48,
                  count(QStringLiteral("SELECT count(*) FROM readings WHERE periodId = ?"), {c.id}));
    }
}

TEST_F(SampleDatabase, EveryBillFieldTheVerificationReadsIsFilledAndTheTotalsAddUp) {
    const QStringList read = {"docRef",         "daysInPeriod",       "totalKWH",
                              "openingBalance", "totalExGst",         "gst",
                              "billTotal",      "peakCharge",         "shoulderRate",
                              "offPeakCharge",  "controlledLoadRate", "meterCharge",
                              "opConcession",   "offpeakconKwh",      "rebate",
                              "potDisc",        "otherDisc",          "solarRate"};
    for (const Cycle& c : cycles()) {
        SCOPED_TRACE("cycle " + std::to_string(c.id));
        for (const QString& column : read)
            EXPECT_FALSE(
                session.value(QStringLiteral("SELECT %1 FROM readCycle WHERE id = ?").arg(column), {c.id})
                    .isNull())
                << column.toStdString() << " is empty";
        const QVariantList r =
            session
                .rows(QStringLiteral("SELECT totalExGst, gst, billTotal, peakCharge, shoulderRate, "
                                     "offPeakCharge, controlledLoadRate, meterCharge, solarRate, solarKwh, "
                                     "openingBalance FROM readCycle WHERE id = ?"),
                      {c.id})
                .front();
        // What the bill asks for: the charges with GST less the solar credit, and the balance carried in.
        const double solarCredit = std::round(r[8].toDouble() * r[9].toDouble() * 100.0) / 100.0;
        EXPECT_NEAR(r[0].toDouble() + r[1].toDouble() - solarCredit + r[10].toDouble(), r[2].toDouble(),
                    0.001);
        EXPECT_NEAR(r[1].toDouble(), std::round(r[0].toDouble() * 10.0) / 100.0, 0.0051) << "GST is not 10 %";
        // A time-of-use tariff: peak dearer than shoulder, shoulder dearer than off peak.
        EXPECT_GT(r[3].toDouble(), r[4].toDouble());
        EXPECT_GT(r[4].toDouble(), r[5].toDouble());
        EXPECT_GT(r[6].toDouble(), 0.0);
        EXPECT_GT(r[7].toDouble(), 0.0);
        EXPECT_GT(r[8].toDouble(), 0.0);
    }
}

// The sample's bills are made as real ones, net of their solar credit: the generator over-charges the
// third by $3.90 (three days' meter charge too many) and carries a credit of $25.40 into the fourth.
TEST_F(SampleDatabase, VerificationFindsOneBillOverChargedByAFewDollarsAndTheOthersRight) {
    std::vector<TMeterListEntry> meters;
    ASSERT_TRUE(Done(ListMetersAndCycles(session, meters)));
    ASSERT_EQ(meters.size(), 1u);
    TConfig config;
    ASSERT_TRUE(Done(ReadMeterConfig(session, meters[0].id, config)));
    ASSERT_EQ(meters[0].cycles.size(), 4u);
    int right = 0, overCharged = 0, credits = 0;
    for (const TCycleListEntry& cycle : meters[0].cycles) {
        SCOPED_TRACE("cycle " + std::to_string(cycle.id));
        ASSERT_GT(cycle.readings, 0);
        ASSERT_FALSE(cycle.billTotal.isEmpty());
        TBillFields bill;
        ASSERT_TRUE(Done(TBillFields::Load(session, cycle.id, bill)));
        TReadCycleAnalysis analysis(TAnalysisOptions::FromConfig(config, false));
        const TAnalysisRun run = analysis.ShowReadCycle(session, bill, config, meters[0].nmi);
        ASSERT_EQ(run.outcome, AnalysisResult::analysed) << run.result.text.toStdString();
        EXPECT_GT(analysis.billTotals().solarCredit, 0.0);
        if (bill.openingBalance < 0)
            ++credits;
        const BillOutcome outcome = analysis.billTotals().outcome;
        if (outcome == BillOutcome::noDifference) {
            ++right;
        } else {
            ASSERT_EQ(outcome, BillOutcome::overCharged);
            ++overCharged;
            EXPECT_EQ(analysis.verdictTexts().value(QStringLiteral("difference")), QStringLiteral("+3.90"));
            EXPECT_EQ(bill.dateFrom, QDate(2023, 7, 1));
        }
    }
    EXPECT_EQ(right, 3);
    EXPECT_EQ(overCharged, 1);
    EXPECT_EQ(credits, 1);
}

TEST_F(SampleDatabase, WeatherForEveryDayOfTheReadings) {
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT pollDate FROM readings) r "
                                   "WHERE NOT EXISTS (SELECT 1 FROM weather w WHERE w.Date = r.pollDate)")),
              0)
        << "days of readings without weather";
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM weather")),
              count(QStringLiteral("SELECT count(DISTINCT Date) FROM weather")))
        << "a day with two weather rows";
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM weather WHERE MinC > MaxC OR Rainfall < 0 OR "
                             "Humidity9amRel NOT BETWEEN 0 AND 100 OR Humidity3pmRel NOT BETWEEN 0 AND 100")),
        0);
    // Summer (January) is warmer than winter (July) in the southern hemisphere.
    EXPECT_GT(
        session.value(QStringLiteral("SELECT avg(MaxC) FROM weather WHERE Date LIKE '____/01/%'")).toDouble(),
        session.value(QStringLiteral("SELECT avg(MaxC) FROM weather WHERE Date LIKE '____/07/%'"))
                .toDouble() +
            5.0);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs make_sample.sh with this build's ohmix-cli; the output's bytes, empty on failure.
QByteArray RunScript(const QString& output) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OHMIX_CLI"), QStringLiteral(OHMIX_CLI_PATH));
    env.insert(QStringLiteral("TMPDIR"), TestHome::root());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(OHMIX_SAMPLE_SCRIPT), output});
    const bool finished = p.waitForFinished(10 * 60 * 1000);
    EXPECT_TRUE(finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << p.readAllStandardError().toStdString();
    return ReadFile(output);
}

TEST(SampleScript, MakesTheSameFileEveryTimeAndThatIsTheShippedOne) {
    const QString first = TestHome::root() + QStringLiteral("/sample-first.sql");
    const QString second = TestHome::root() + QStringLiteral("/sample-second.sql");
    const QByteArray a = RunScript(first);
    const QByteArray b = RunScript(second);
    ASSERT_GT(a.size(), 100000);
    EXPECT_TRUE(a == b) << "two runs of make_sample.sh differ";
    EXPECT_TRUE(a == ReadFile(QStringLiteral(OHMIX_SAMPLE_DATA_FILE)))
        << "resources/schema/MeterReading.sample.data.sql is not what make_sample.sh makes now: run the "
           "script";
    // Nothing of the runs stays behind in the temporary folder.
    EXPECT_TRUE(
        QDir(TestHome::root()).entryList({QStringLiteral("ohmix-sample-*")}, QDir::AllEntries).isEmpty());
}
} // namespace
