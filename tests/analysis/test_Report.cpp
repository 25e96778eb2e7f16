// The printed summary: the shipped templates filled from a cycle of the sample database leave no
// tag and stay well-formed rich text; the tag rules of a line; failures that name the file and
// leave the earlier report as it was; the PDF export read back with pdftotext; "Print" and the
// outside pages of the bill analysis window's tool bar.
#include "analysis/OutsideViews.h"
#include "analysis/Report.h"
#include "analysis/ReportPrinting.h"
#include "core/Schema.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/CliRunner.h"
#include "tests/support/PdfText.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
        EXPECT_TRUE(filled.contains("$666.46")); // the retailer's bill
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
    EXPECT_EQ(figure("[retailersBill]"), QStringLiteral("666.46"));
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
    // The sample's third bill charges three days' meter charge too many: $3.90 with GST (written in
    // its generator). The bill is net of its solar credit, as the page says too.
    EXPECT_EQ(figure("[difference]"), QStringLiteral("+3.90"));
    EXPECT_EQ(
        figure("[overChargeMsg]"),
        QStringLiteral("Your bill of $666.46 is $3.90 more than your meter data gives after the solar credit "
                       "of $33.99: you were over-charged by $3.90."));
    EXPECT_EQ(figure("[totalLessSolar]"), QStringLiteral("662.56"));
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

// The verdict is the same on the Bill Verification page, in ohmix-cli analyse, in the report and in
// its PDF. Worked by hand: one day of 100 kWh at 2.2727 is 227.27, with GST 249.997, shown 250.00;
// 100 kWh of solar at 0.10 are a credit of 10.00.
TEST(Verdict, SameOnThePageTheCommandLineTheReportAndThePdf) {
    struct Case {
        const char* name;
        double billTotal;
        double solarKwh;
        double openingBalance;
        const char* difference;
        const char* word;
        const char* sentence;
    };
    const Case cases[] = {
        {"solar bill right", 240.00, 100, 0, "0.00", "none",
         "Your bill of $240.00 is what your meter data gives after the solar credit of $10.00: there is no "
         "difference."},
        {"solar bill over by 5.00", 245.00, 100, 0, "+5.00", "over",
         "Your bill of $245.00 is $5.00 more than your meter data gives after the solar credit of $10.00: "
         "you "
         "were over-charged by $5.00."},
        {"solar bill under by 5.00", 235.00, 100, 0, "-5.00", "under",
         "Your bill of $235.00 is $5.00 less than your meter data gives after the solar credit of $10.00: "
         "you "
         "were under-charged by $5.00."},
        {"debit carried in", 270.00, 0, 20.00, "0.00", "none",
         "Your bill of $270.00, less the $20.00 carried in from the last bill, is what your meter data "
         "gives: "
         "there is no difference."},
        {"credit carried in", 176.64, 0, -78.36, "+5.00", "over",
         "Your bill of $176.64, plus the credit of $78.36 carried in from the last bill, is $5.00 more than "
         "your meter data gives: you were over-charged by $5.00."},
        {"no solar", 245.00, 0, 0, "-5.00", "under",
         "Your bill of $245.00 is $5.00 less than your meter data gives: you were under-charged by $5.00."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisFixture fx;
        const int meter = fx.addMeter();
        const int cycle = fx.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                                              {QStringLiteral("dateTo"), QStringLiteral("2021/05/01")},
                                              {QStringLiteral("peakCharge"), 2.2727},
                                              {QStringLiteral("billTotal"), c.billTotal},
                                              {QStringLiteral("solarRate"), 0.10},
                                              {QStringLiteral("openingBalance"), c.openingBalance}});
        const double solar = c.solarKwh / 40;
        fx.addReadings(meter, cycle, QDate(2021, 5, 1), QDate(2021, 5, 1), [solar](const QDate&, int n) {
            FixtureReading r;
            r.band = n <= 40 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK");
            r.kwh = n <= 40 ? 2.5 : 0.0;
            r.solar = n <= 40 ? solar : 0.0;
            return r;
        });

        // The page.
        auto page = fx.analyse(cycle);
        EXPECT_EQ(page->verificationPage().value(QStringLiteral("diff")), QLatin1String(c.difference));
        EXPECT_EQ(page->labels().value(QStringLiteral("lbDiffMsg")), QLatin1String(c.sentence));

        // The command line.
        const CliRun r = cli({QStringLiteral("analyse"), QStringLiteral("--cycle"), QString::number(cycle),
                              QStringLiteral("--db"), fx.path()});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        for (const QString& line :
             {QStringLiteral("difference\t") + QLatin1String(c.difference),
              QStringLiteral("diff\t") + QLatin1String(c.difference),
              QStringLiteral("verdict\t") + QLatin1String(c.word),
              QStringLiteral("billEntered\t") + FormatFloat(c.billTotal, QStringLiteral("####0.00")),
              QStringLiteral("lbDiffMsg\t") + QLatin1String(c.sentence)})
            EXPECT_TRUE(r.out.split(QLatin1Char('\n')).contains(line)) << line.toStdString();

        // The report and its PDF.
        TReportInputs inputs;
        ASSERT_TRUE(Done(PrepareReport(fx.session(), cycle, inputs)));
        const TReportFiller filler(inputs);
        EXPECT_EQ(filler.value(QStringLiteral("[difference]")), QLatin1String(c.difference));
        EXPECT_EQ(filler.value(QStringLiteral("[overChargeMsg]")), QLatin1String(c.sentence));
        const QString folder = TestHome::root() + QStringLiteral("/verdict-") + QString::number(cycle);
        QString templatePath;
        ASSERT_TRUE(Done(EnsureReportTemplate(folder, kSolarReportTemplate, templatePath)));
        ASSERT_TRUE(Done(WriteReport(filler, templatePath, folder + QStringLiteral("/report.rtf"))));
        const QByteArray rtf = readAll(folder + QStringLiteral("/report.rtf"));
        EXPECT_TRUE(rtf.contains(QByteArray(c.sentence))) << c.sentence;
        EXPECT_TRUE(rtf.contains(QByteArray("\\b ") + c.difference)) << c.difference;
        const QString pdf = folder + QStringLiteral("/report.pdf");
        ASSERT_TRUE(Done(WriteReportPdf(inputs, true, pdf)));
        // As read back: ligatures ("ﬀ") as letters, a line broken after a word's hyphen joined again.
        const QString text =
            PdfText(pdf)
                .normalized(QString::NormalizationForm_KC)
                .simplified()
                .replace(QRegularExpression(QStringLiteral("(\\p{L})- ")), QStringLiteral("\\1-"));
        EXPECT_TRUE(text.contains(QLatin1String(c.sentence))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.difference)));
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
