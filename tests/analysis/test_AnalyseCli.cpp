// ohmix-cli analyse and cycles: the command prints what the analysis gives the pages, on a real
// database file through the real driver.
#include "tests/analysis/AnalysisFixture.h"

#include "tests/support/CliRunner.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
QDate date(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd"));
}

// Two months of a two-band tariff with solar, a rate change and a bill that comes out under charged.
struct CliDb {
    AnalysisFixture db;
    int meter = 0;
    int cycle = 0;
    int empty = 0;
    CliDb() {
        meter = db.addMeter({{QStringLiteral("nmi"), QStringLiteral("6001234567")},
                             {QStringLiteral("gstRate"), 12.5},
                             {QStringLiteral("decimalPlaces"), 3}});
        cycle = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/07/15")},
                                    {QStringLiteral("dateTo"), QStringLiteral("2021/09/14")},
                                    {QStringLiteral("rateChange1From"), QStringLiteral("2021/08/10")},
                                    {QStringLiteral("rateChange1To"), QStringLiteral("2021/09/14")},
                                    {QStringLiteral("peakCharge"), 0.30},
                                    {QStringLiteral("peakRate1"), 0.32},
                                    {QStringLiteral("offPeakCharge"), 0.12},
                                    {QStringLiteral("offPeakRate1"), 0.13},
                                    {QStringLiteral("meterCharge"), 0.95},
                                    {QStringLiteral("meterCharge1"), 1.05},
                                    {QStringLiteral("solarRate"), 0.07},
                                    {QStringLiteral("billTotal"), 150.0},
                                    {QStringLiteral("openingBalance"), -12.5}});
        db.addReadings(meter, cycle, date("2021/07/15"), date("2021/09/13"), [](const QDate& d, int n) {
            FixtureReading r;
            r.band = n >= 15 && n <= 44 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK");
            r.kwh = 0.2 + (d.dayOfYear() % 7) * 0.05 + (n % 5) * 0.01;
            r.solar = n >= 20 && n <= 32 ? 0.3 : 0.0;
            return r;
        });
        empty = db.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/09/14")},
                                    {QStringLiteral("dateTo"), QStringLiteral("2021/12/14")},
                                    {QStringLiteral("billTotal"), 90.0}});
    }
};

// name -> text of the printed lines, and the names in printed order.
std::pair<QMap<QString, QString>, QStringList> parse(const QString& out) {
    QMap<QString, QString> texts;
    QStringList order;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        EXPECT_GT(tab, 0) << "line without a tab: " << line.toStdString();
        texts.insert(line.left(tab), line.mid(tab + 1));
        order << line.left(tab);
    }
    return {texts, order};
}

// Every text the analysis gives the two pages and the labels, in page order, then the labels and
// the verdict.
void expectPrinted(const QString& out, const TReadCycleAnalysis& a) {
    const auto [texts, order] = parse(out);
    QStringList expectedOrder;
    for (const QString& name : TReadCycleAnalysis::AnalysisFieldNames()) {
        ASSERT_TRUE(a.analysisPage().contains(name)) << name.toStdString();
        expectedOrder << name;
        EXPECT_EQ(texts.value(name), a.analysisPage().value(name)) << name.toStdString();
    }
    for (const QString& name : TReadCycleAnalysis::VerificationFieldNames()) {
        ASSERT_TRUE(a.verificationPage().contains(name)) << name.toStdString();
        expectedOrder << name;
        EXPECT_EQ(texts.value(name), a.verificationPage().value(name)) << name.toStdString();
    }
    for (const QString& name : TReadCycleAnalysis::BillDetailsFieldNames())
        if (a.billDetailsPage().contains(name))
            expectedOrder << name;
    for (const QString& name : TReadCycleAnalysis::LabelNames()) {
        expectedOrder << name;
        EXPECT_EQ(texts.value(name), a.labels().value(name)) << name.toStdString();
    }
    for (const QString& name : TReadCycleAnalysis::VerdictNames()) {
        ASSERT_TRUE(a.verdictTexts().contains(name)) << name.toStdString();
        expectedOrder << name;
        EXPECT_EQ(texts.value(name), a.verdictTexts().value(name)) << name.toStdString();
    }
    EXPECT_EQ(order, expectedOrder);
}
} // namespace

class AnalyseCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = new CliDb; }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }
    static CliDb* s_db;
};
CliDb* AnalyseCli::s_db = nullptr;

TEST_F(AnalyseCli, PrintsThePagesAsTheWindowShowsThem) {
    const CliRun r = cli({QStringLiteral("analyse"), QStringLiteral("--cycle"), QString::number(s_db->cycle),
                          QStringLiteral("--db"), s_db->db.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto a = s_db->db.analyse(s_db->cycle);
    expectPrinted(r.out, *a);
    const auto texts = parse(r.out).first;
    // Three decimals on the analysis page, two on the verification page.
    // The bill's days, its To date included, though the last day's readings are not stored.
    EXPECT_EQ(texts.value(QStringLiteral("days")), QStringLiteral("62"));
    EXPECT_EQ(texts.value(QStringLiteral("dateFrom")), QStringLiteral("15/07/2021"));
    EXPECT_TRUE(texts.value(QStringLiteral("CyclePeakKwh"))
                    .contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$"))));
    EXPECT_TRUE(texts.value(QStringLiteral("plusMeter"))
                    .contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d{2}$"))));
    EXPECT_EQ(texts.value(QStringLiteral("lbMonths")), QStringLiteral("=2.037 Months"));
    EXPECT_EQ(texts.value(QStringLiteral("lbPayOnTimeMessage")),
              QStringLiteral("This will NOT apply if bill is not paid on time."));
}

TEST_F(AnalyseCli, MonthAndGstOptions) {
    const CliRun r = cli({QStringLiteral("analyse"), QStringLiteral("--cycle"), QString::number(s_db->cycle),
                          QStringLiteral("--month"), QStringLiteral("august"), QStringLiteral("--inc-gst"),
                          QStringLiteral("--db"), s_db->db.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto a = s_db->db.analyse(s_db->cycle, true);
    ASSERT_TRUE(a->ShowAverageOrMonth(QStringLiteral("August")));
    expectPrinted(r.out, *a);
    EXPECT_EQ(parse(r.out).first.value(QStringLiteral("mDays")), QStringLiteral("31"));
}

TEST_F(AnalyseCli, RefusalsSayWhatIsWrong) {
    struct Case {
        QStringList args;
        int code;
        const char* message;
    };
    const QString db = s_db->db.path();
    const Case cases[] = {
        {{QStringLiteral("--db"), db}, 2, "--cycle needs the id of a read cycle"},
        {{QStringLiteral("--cycle"), QStringLiteral("99"), QStringLiteral("--db"), db},
         1,
         "There is no read cycle with the id 99."},
        {{QStringLiteral("--cycle"), QString::number(s_db->empty), QStringLiteral("--db"), db},
         1,
         "has no readings"},
        {{QStringLiteral("--cycle"), QString::number(s_db->cycle), QStringLiteral("--month"),
          QStringLiteral("May"), QStringLiteral("--db"), db},
         2,
         "\"May\" is not a month of read cycle"},
        {{QStringLiteral("--cycle"), QStringLiteral("1"), QStringLiteral("--db"),
          db + QStringLiteral(".missing")},
         1,
         "does not exist"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(QStringList{QStringLiteral("analyse")} + c.args);
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The months of the cycle are named with a refused month.
    const CliRun r = cli({QStringLiteral("analyse"), QStringLiteral("--cycle"), QString::number(s_db->cycle),
                          QStringLiteral("--month"), QStringLiteral("May"), QStringLiteral("--db"), db});
    EXPECT_TRUE(r.err.contains(QLatin1String("July, August, September"))) << r.err.toStdString();
}

TEST_F(AnalyseCli, CyclesListsMetersAndCycles) {
    const CliRun r = cli({QStringLiteral("cycles"), QStringLiteral("--db"), s_db->db.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Meter %1\tNMI 6001234567").arg(s_db->meter)))
        << lines[0].toStdString();
    // Newest first, with the number of readings.
    EXPECT_EQ(lines[1].toStdString(),
              QStringLiteral("  Cycle %1\t2021/09/14 to 2021/12/14\t0 readings\tbill total 90.00")
                  .arg(s_db->empty)
                  .toStdString());
    EXPECT_EQ(lines[2].toStdString(),
              QStringLiteral("  Cycle %1\t2021/07/15 to 2021/09/14\t%2 readings\tbill total 150.00")
                  .arg(s_db->cycle)
                  .arg(61 * 48)
                  .toStdString());
}
