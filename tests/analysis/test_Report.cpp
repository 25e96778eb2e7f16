// The printed summary: the shipped templates filled from a cycle of the sample database leave no
// tag and stay well-formed rich text; the tag rules of a line; failures that name the file and
// leave the earlier report as it was; the PDF export read back with pdftotext; "Print" and the
// outside pages of the bill analysis window's tool bar.
#include "analysis/OutsideViews.h"
#include "analysis/Report.h"
#include "analysis/ReportPrinting.h"
#include "core/Schema.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/PdfText.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
const int sampleCycle = 3; // 1 July to 30 September 2023

QString samplePath() {
    static const QString path = [] {
        const QString folder = TestHome::root() + QStringLiteral("/report-sample");
        QDir().mkpath(folder);
        EnsureDatabaseFiles(folder);
        return folder + QLatin1Char('/') + kSampleDatabaseFile;
    }();
    return path;
}

void connectTo(TKorvelODBConnect& db, const QString& file) {
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(file);
    db.setConnected(true);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Rich text as a reader needs it: one outer group, every brace balanced outside escapes, 7-bit only.
::testing::AssertionResult WellFormedRichText(const QByteArray& rtf) {
    if (!rtf.startsWith("{\\rtf1"))
        return ::testing::AssertionFailure() << "does not start with {\\rtf1";
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (uchar(c) >= 0x80)
            return ::testing::AssertionFailure() << "byte " << int(uchar(c)) << " outside 7-bit at " << i;
        if (c == '\\') {
            ++i; // the escaped character or the control word's first letter
            continue;
        }
        if (c == '{')
            ++depth;
        if (c == '}' && --depth == 0 && !rtf.mid(i + 1).trimmed().isEmpty())
            return ::testing::AssertionFailure() << "text after the outer group at " << i;
        if (depth < 0)
            return ::testing::AssertionFailure() << "a closing brace too many at " << i;
    }
    if (depth != 0)
        return ::testing::AssertionFailure() << depth << " groups left open";
    return ::testing::AssertionSuccess();
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class Report : public ::testing::Test {
protected:
    void SetUp() override {
        printing = TestHome::root() + QStringLiteral("/printing-%1/").arg(++folderCount);
        ASSERT_TRUE(session.open(TestHome::sqliteConnectionString(samplePath())));
        ASSERT_TRUE(Done(PrepareReport(session, sampleCycle, inputs)));
        connectTo(db, samplePath());
    }
    QString output() const { return printing + kReportOutput; }

    static inline int folderCount = 0;
    QString printing;
    TOdbcSession session;
    TReportInputs inputs;
    TKorvelODBConnect db;
};
} // namespace

TEST_F(Report, ShippedTemplatesAreFilledCompletelyAndStayWellFormed) {
    for (const QString& name : {kReportTemplate, kSolarReportTemplate}) {
        SCOPED_TRACE(name.toStdString());
        QString templatePath;
        ASSERT_TRUE(Done(EnsureReportTemplate(printing, name, templatePath)));
        const QByteArray templateText = readAll(templatePath);
        EXPECT_TRUE(WellFormedRichText(templateText));
        ASSERT_TRUE(Done(WriteReport(TReportFiller(inputs), templatePath, output())));
        const QByteArray filled = readAll(output());
        EXPECT_TRUE(TReportFiller::TagsIn(QString::fromLatin1(filled)).isEmpty())
            << TReportFiller::TagsIn(QString::fromLatin1(filled)).join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(WellFormedRichText(filled));
        EXPECT_TRUE(filled.contains("4103005617"));
        EXPECT_TRUE(filled.contains("Saturday July  01, 2023 to Saturday September 30, 2023"));
        EXPECT_TRUE(filled.contains("$700.45")); // the retailer's bill
    }
    // The solar template uses every tag of the table.
    QString solarTemplate;
    ASSERT_TRUE(Done(EnsureReportTemplate(printing, kSolarReportTemplate, solarTemplate)));
    QStringList every = TReportFiller::Tags();
    every.removeDuplicates();
    EXPECT_EQ(TReportFiller::TagsIn(QString::fromLatin1(readAll(solarTemplate))), every);
}

TEST_F(Report, FiguresComeFromTheCyclesReadingsAndBill) {
    const TReportFiller filler(inputs);
    const auto sum = [this](const char* expression) {
        return session
            .value(QStringLiteral("SELECT SUM(%1) FROM readings WHERE periodId = ?")
                       .arg(QLatin1String(expression)),
                   {sampleCycle})
            .toDouble();
    };
    const auto figure = [&](const char* tag) { return filler.value(QLatin1String(tag)); };
    EXPECT_EQ(figure("[MeterId]"), QStringLiteral("4103005617"));
    EXPECT_EQ(figure("[days]"), QStringLiteral("92.00"));
    EXPECT_EQ(figure("[months]"), QStringLiteral("3.023"));
    EXPECT_EQ(figure("[retailersBill]"), QStringLiteral("700.45"));
    EXPECT_EQ(figure("[peakRate]"), QStringLiteral("0.3250"));
    EXPECT_EQ(figure("[offPeakRate]"), QStringLiteral("0.1600"));
    EXPECT_EQ(figure("[totalUsed]"), QString::number(sum("kwh") + sum("controlledLoad"), 'f', 2));
    EXPECT_EQ(
        figure("[totalKwhPeak]"),
        QString::number(session
                            .value(QStringLiteral("SELECT SUM(kwh) FROM readings WHERE periodId = ? AND "
                                                  "periodType = 'PEAK'"),
                                   {sampleCycle})
                            .toDouble(),
                        'f', 2));
    EXPECT_EQ(figure("[totalSolar]"), QString::number(sum("solarPart"), 'f', 2));
    EXPECT_EQ(figure("[totalSolarIncome]"), QString::number(sum("solarPart") * 0.05, 'f', 2));
    EXPECT_TRUE(figure("[totalPeakCost]").startsWith(QLatin1Char('$')));
    EXPECT_EQ(figure("[bvDate]"),
              QLocale::c().toString(QDate::currentDate(), QStringLiteral("dddd  MMM dd, yyyy")));
    EXPECT_EQ(figure("[discOther]"), QStringLiteral("0.00"));
    // The same difference and outcome as the Bill Verification page shows (" + 3.90").
    EXPECT_EQ(figure("[difference]"), QStringLiteral("+3.90"));
    EXPECT_EQ(figure("[overChargeMsg]"),
              QStringLiteral("After adjusting for solar income, you have been Over Charged on this bill."));
}

TEST_F(Report, TagsOfALineFollowTheirRules) {
    const TReportFiller filler(inputs);
    const QString days = filler.value(QStringLiteral("[days]"));
    const QString other = filler.value(QStringLiteral("[discOther]"));
    struct Case {
        QString line;
        QString filled;
    };
    const Case cases[] = {
        {QStringLiteral("a [discOther] b [discOther] c"), QStringLiteral("a %1 b %1 c").arg(other)},
        {QStringLiteral("[days] and [days]"), days + QStringLiteral(" and [days]")},
        {QStringLiteral("no tags {\\b bold}"), QStringLiteral("no tags {\\b bold}")},
        {QStringLiteral("[Days] [days]"), QStringLiteral("[Days] ") + days}, // exact case only
    };
    for (const Case& c : cases)
        EXPECT_EQ(filler.FillReportLine(c.line), c.filled) << c.line.toStdString();

    // Letters outside ASCII and the characters rich text reserves are escaped.
    TReportInputs odd = inputs;
    odd.totals.nmi = QStringLiteral("N{1}\\é");
    EXPECT_EQ(TReportFiller(odd).FillReportLine(QStringLiteral("[MeterId]")),
              QStringLiteral("N\\{1\\}\\\\\\u233?"));
    EXPECT_EQ(TReportFiller(odd, ReportMarkup::html).FillReportLine(QStringLiteral("<b>[MeterId]</b>")),
              QStringLiteral("<b>N{1}\\é</b>"));
}

// Text from the database is never read for tags: an NMI that holds a tag shows that tag as its text,
// in the rich text, in the HTML of the PDF and in the written file (which names no unfilled tag).
TEST_F(Report, DatabaseTextIsNeverReadForTags) {
    TReportInputs odd = inputs;
    odd.totals.nmi = QStringLiteral("[billTotal][discOther]");
    const TReportFiller filler(odd);
    const QString billTotal = filler.value(QStringLiteral("[billTotal]"));
    const QString other = filler.value(QStringLiteral("[discOther]"));
    ASSERT_FALSE(billTotal.isEmpty());
    EXPECT_EQ(filler.FillReportLine(QStringLiteral("[MeterId] [billTotal] [discOther]")),
              QStringLiteral("[billTotal][discOther] %1 %2").arg(billTotal, other));
    EXPECT_EQ(TReportFiller(odd, ReportMarkup::html).FillReportLine(QStringLiteral("<b>[MeterId]</b>")),
              QStringLiteral("<b>[billTotal][discOther]</b>"));

    const QString templatePath = printing + QStringLiteral("nmi.rtf");
    writeFile(templatePath, "{\\rtf1 NMI [MeterId] total [billTotal]\\par}\r\n");
    ASSERT_TRUE(Done(WriteReport(filler, templatePath, output())));
    EXPECT_EQ(QString::fromLatin1(readAll(output())),
              QStringLiteral("{\\rtf1 NMI [billTotal][discOther] total %1\\par}\r\n").arg(billTotal));

    const QString pdf = printing + QStringLiteral("nmi.pdf");
    ASSERT_TRUE(Done(WriteReportPdf(odd, true, pdf)));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("[billTotal][discOther]")));
}

TEST_F(Report, OutcomeMessageAndSignOfTheDifference) {
    struct Case {
        BillOutcome outcome;
        double solarCredit;
        double difference; // the absolute difference the verification leaves in billTotal
        const char* message;
        const char*
            shown; // the difference with the outcome's sign, whatever the solar credit and opening balance
    };
    const Case cases[] = {
        {BillOutcome::underCharged, 0, 20, "You have been  Under Charged on this bill.", "-20.00"},
        {BillOutcome::overCharged, 0, 20, "You have been  Over Charged on this bill.", "+20.00"},
        {BillOutcome::overCharged, 12.5, 20,
         "After adjusting for solar income, you have been Over Charged on this bill.", "+20.00"},
        // The solar credit has its own line: it does not turn an under-charge into "--" or "+".
        {BillOutcome::underCharged, 5, 3,
         "After adjusting for solar income, you have been Under Charged on this bill.", "-3.00"},
        {BillOutcome::noDifference, 12.5, 0,
         "There is no Differenece between the analysis and bill received.", "0.00"},
    };
    for (const Case& c : cases) {
        TReportInputs in = inputs;
        in.totals.outcome = c.outcome;
        in.totals.solarCredit = c.solarCredit;
        in.totals.billTotal = c.difference;
        in.totals.openingBalance = 2.5;
        in.stats.solarKwh = 100;
        in.stats.solarRate = 0.05;
        const TReportFiller filler(in);
        EXPECT_EQ(filler.value(QStringLiteral("[overChargeMsg]")), QLatin1String(c.message));
        EXPECT_EQ(filler.value(QStringLiteral("[difference]")), QLatin1String(c.shown)) << c.message;
    }
}

TEST(ReportBands, ACycleWithoutControlledLoadPrintsItsRateAsZero) {
    AnalysisFixture fx;
    const int meter = fx.addMeter();
    const int cycle = fx.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/01/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2024/01/11")},
                                          {QStringLiteral("billTotal"), 40.0},
                                          {QStringLiteral("peakCharge"), 0.3},
                                          {QStringLiteral("offPeakCharge"), 0.12},
                                          {QStringLiteral("controlledLoadRate"), 0.1}});
    fx.addReadings(meter, cycle, QDate(2024, 1, 1), QDate(2024, 1, 10), [](const QDate&, int n) {
        FixtureReading r;
        r.band = n > 30 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK");
        r.kwh = 0.25;
        return r;
    });
    TReportInputs in;
    ASSERT_TRUE(Done(PrepareReport(fx.session(), cycle, in)));
    ASSERT_TRUE(in.config.incControlledLoad);
    const TReportFiller filler(in);
    EXPECT_EQ(filler.FillReportLine(QStringLiteral("[controlledRate] [totalControlledCost]")),
              QStringLiteral("0.0000 $0.00"));
    EXPECT_FALSE(filler.config().incControlledLoad);
    EXPECT_FALSE(filler.config().incShoulder);
    EXPECT_TRUE(filler.config().incPeak);
    // 10 days x 30 off-peak half hours x 0.25 kWh at 0.12
    EXPECT_EQ(filler.value(QStringLiteral("[totalOffPeakCost]")), QStringLiteral("$9.00"));

    const int empty = fx.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/02/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2024/02/11")}});
    TReportInputs none;
    const TResult refused = PrepareReport(fx.session(), empty, none);
    EXPECT_EQ(refused.kind, MessageKind::Error);
    EXPECT_EQ(refused.caption, QStringLiteral("Print Report"));
}

TEST_F(Report, FailuresNameTheFileAndKeepTheEarlierReport) {
    const QByteArray earlier = "{\\rtf1 the earlier report}\r\n";
    writeFile(output(), earlier);

    // A template that is not there.
    const QString missing = printing + QStringLiteral("missing.rtf");
    const TResult noTemplate = WriteReport(TReportFiller(inputs), missing, output());
    EXPECT_EQ(noTemplate.kind, MessageKind::Error);
    EXPECT_TRUE(noTemplate.text.contains(QDir::toNativeSeparators(missing))) << noTemplate.text.toStdString();
    EXPECT_EQ(readAll(output()), earlier);

    // A report that cannot be written: its folder is a file.
    QString templatePath;
    ASSERT_TRUE(Done(EnsureReportTemplate(printing, kReportTemplate, templatePath)));
    const QString blocked = printing + QStringLiteral("blocked/Test.rtf");
    writeFile(printing + QStringLiteral("blocked"), "not a folder");
    const TResult notWritten = WriteReport(TReportFiller(inputs), templatePath, blocked);
    EXPECT_EQ(notWritten.kind, MessageKind::Error);
    EXPECT_TRUE(notWritten.text.contains(QDir::toNativeSeparators(blocked))) << notWritten.text.toStdString();

    // A tag repeated on a line is named; the report is written all the same.
    const QString twice = printing + QStringLiteral("twice.rtf");
    writeFile(twice, "{\\rtf1 [days] [days]\\par}\r\n");
    const TResult warned = WriteReport(TReportFiller(inputs), twice, output());
    EXPECT_EQ(warned.kind, MessageKind::Warning);
    EXPECT_TRUE(warned.text.contains(QStringLiteral("[days]")));
    EXPECT_TRUE(warned.text.contains(QDir::toNativeSeparators(twice)));
    EXPECT_TRUE(readAll(output()).startsWith("{\\rtf1 92.00 [days]"));

    // A template the user changed is kept; a missing one is put back from the program.
    writeFile(templatePath, "{\\rtf1 mine: [days]}");
    QString again;
    ASSERT_TRUE(Done(EnsureReportTemplate(printing, kReportTemplate, again)));
    EXPECT_EQ(readAll(again), QByteArray("{\\rtf1 mine: [days]}"));
}

TEST_F(Report, PrintingTheSameCycleTwiceGivesTheSameFile) {
    QString first;
    ASSERT_TRUE(Done(FillReport(db, printing, sampleCycle, true, &first)));
    const QByteArray once = readAll(first);
    ASSERT_TRUE(Done(FillReport(db, printing, sampleCycle, true)));
    EXPECT_EQ(readAll(first), once);
    EXPECT_EQ(first, output());
}

TEST_F(Report, PdfExportReadsBackWithTheCyclesFigures) {
    const QString pdf = printing + QStringLiteral("check.pdf");
    writeFile(pdf, "an older export");
    ASSERT_TRUE(Done(WriteReportPdf(inputs, true, pdf)));
    bool ok = false;
    const QString text = PdfText(pdf, &ok).simplified(); // a long line may wrap
    ASSERT_TRUE(ok) << "pdftotext could not read " << pdf.toStdString();
    const TReportFiller filler(inputs);
    for (const char* tag : {"[MeterId]", "[totalUsed]", "[retailersBill]", "[totalKwhPeak]", "[totalSolar]",
                            "[overChargeMsg]", "[SubTotal]"})
        EXPECT_TRUE(text.contains(filler.value(QLatin1String(tag))))
            << tag << " " << filler.value(QLatin1String(tag)).toStdString();
    EXPECT_TRUE(TReportFiller::TagsIn(text).isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Solar feed-in")));

    ASSERT_TRUE(Done(WriteReportPdf(inputs, false, pdf)));
    EXPECT_FALSE(PdfText(pdf).contains(QStringLiteral("Solar feed-in")));
    EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral(".old")));

    const TResult nowhere = WriteReportPdf(inputs, true, printing + QStringLiteral("no/such/folder/x.pdf"));
    EXPECT_EQ(nowhere.kind, MessageKind::Error);
    EXPECT_TRUE(nowhere.text.contains(QStringLiteral("x.pdf")));

    // "Export PDF" of a cycle: the sample's meter has solar, so its rows are in.
    ShellTest::MessageLog log;
    const QString exported = printing + QStringLiteral("exported.pdf");
    ExportReportPdf(db, sampleCycle, nullptr, exported);
    EXPECT_TRUE(log.messages.empty());
    const QString back = PdfText(exported).simplified();
    EXPECT_TRUE(back.contains(QStringLiteral("4103005617")));
    EXPECT_TRUE(back.contains(QStringLiteral("Solar feed-in")));
    ExportReportPdf(db, 999, nullptr, printing + QStringLiteral("none.pdf"));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(printing + QStringLiteral("none.pdf")));
}

TEST_F(Report, PrintAsksForSolarDataAndOpensTheReport) {
    ShellTest::MessageLog log;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    log.answers = {true, false};
    PrintReport(db, printing, sampleCycle);
    const QByteArray withSolar = readAll(output());
    PrintReport(db, printing, sampleCycle);
    const QByteArray withoutSolar = readAll(output());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    ASSERT_EQ(log.questions.size(), 2u);
    EXPECT_EQ(log.questions[0].text, QStringLiteral("Print with solar data Y/N"));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Print Report"));
    EXPECT_TRUE(log.messages.empty());
    EXPECT_TRUE(withSolar.contains("Solar feed-in"));
    EXPECT_FALSE(withoutSolar.contains("Solar feed-in"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), output());

    // A cycle that does not exist: told, nothing opened.
    log.answers = {true};
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    PrintReport(db, printing, 999);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Print Report"));
    EXPECT_EQ(catcher.urls.size(), 2);
}

TEST(OutsideViews, WeatherMapAndSolarExposure) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    OpenWeatherPage();
    OpenMeterMap(QStringLiteral("1 Sample Street Sampletown"));
    OpenMeterMap(QStringLiteral("Unit 4 & 5 #2"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0].host(), QStringLiteral("www.bom.gov.au"));
    EXPECT_EQ(catcher.urls[0].path(), QStringLiteral("/climate/data"));
    EXPECT_EQ(catcher.urls[1].path(), QStringLiteral("/maps"));
    EXPECT_EQ(catcher.urls[1].query(QUrl::FullyEncoded),
              QStringLiteral("q=1%20Sample%20Street%20Sampletown"));
    EXPECT_EQ(catcher.urls[2].query(QUrl::FullyEncoded), QStringLiteral("q=Unit%204%20%26%205%20%232"));

    ShellTest::MessageLog log;
    OpenSolarExposure();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Solar Exposure"));
    EXPECT_TRUE(log.messages[0].text.contains(QStringLiteral("not available")));
    int opened = 0;
    SetSolarExposureOpener([&opened] { ++opened; });
    OpenSolarExposure();
    SetSolarExposureOpener(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log.messages.size(), 1u);
}

#include "test_Report.moc"
