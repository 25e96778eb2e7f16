// The solar exposure window on real controls, offscreen, against real solar exposure and meter
// databases through the driver manager and the SQLite ODBC driver: a stored bureau page fetched
// from a local server and charted in MJ and kWh, stations and their meter links, readings entered
// day by day in the entry panel with the totals, payback period and bill projection they give,
// and the window's opening from the main window.
#include "core/Schema.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelFormsAgent.h"
#include "shell/TfrmMain.h"
#include "solar/TfrmSolarExposure.h"
#include "tests/solar/LocalHttpServer.h"
#include "tests/support/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;

namespace {

const QString kPagePath = QStringLiteral("/jsp/ncc/cdio/weatherData/av");

QByteArray storedPage(const char* name) {
    QFile f(QStringLiteral(OHMIX_TEST_DATA "/solar/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

class SolarWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        solarText = TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("solar")));
        meterText = TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("meter")));
        TOdbcSession solar, meter;
        ASSERT_TRUE(solar.open(solarText));
        ASSERT_TRUE(CreateSolarExposureSchema(solar)) << solar.lastError().toStdString();
        ASSERT_TRUE(meter.open(meterText));
        ASSERT_TRUE(CreateMeterReadingsSchema(meter)) << meter.lastError().toStdString();
    }

    void exec(const QString& connectText, const QString& sql, const QVariantList& params = {}) {
        TOdbcSession s;
        ASSERT_TRUE(s.open(connectText));
        ASSERT_TRUE(s.exec(sql, params)) << sql.toStdString() << ": " << s.lastError().toStdString();
    }
    QVariant value(const QString& connectText, const QString& sql, const QVariantList& params = {}) {
        TOdbcSession s;
        EXPECT_TRUE(s.open(connectText));
        return s.value(sql, params);
    }

    // An installation with the rates of the worked example: cost 1000, feed-in 0.5, standard 0.2.
    qint64 addInstallation(const QString& identity, int rangeYear) {
        exec(solarText,
             QStringLiteral("INSERT INTO pv(identity, cost, fitRateKwh, standardRateKwh, meterCharge) "
                            "VALUES(?, 1000, 0.5, 0.2, 1.1)"),
             {identity});
        const qint64 id = value(solarText, QStringLiteral("SELECT MAX(id) FROM pv")).toLongLong();
        exec(solarText,
             QStringLiteral("INSERT INTO pvDefaults(pvId, year, startMonth, endMonth) VALUES(?, ?, 1, 12)"),
             {id, rangeYear});
        return id;
    }

    TfrmSolarExposure* openWindow() {
        auto* w = new TfrmSolarExposure;
        window.reset(w);
        for (auto [db, text] : {std::pair{&w->db, solarText}, std::pair{&w->db1, meterText}}) {
            db->setDSNLessConnection(true);
            db->setConnectionString(text);
            db->setConnected(true);
        }
        w->Initialise();
        w->show();
        return w;
    }

    static QList<double> values(const QList<QPointF>& points) {
        QList<double> v;
        for (const QPointF& p : points)
            v << p.y();
        return v;
    }

    // Types a value into an entry field and presses Enter there.
    static void enter(TKorvelEdit* edit, const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // One day's readings through the entry panel: this read and last read of each register.
    static void enterDay(TfrmSolarExposure& w, double e1, double e1Last, double b3, double b3Last, double inv,
                         double invLast) {
        enter(w.te_E1Current, QString::number(e1));
        enter(w.te_E1Last, QString::number(e1Last));
        enter(w.te_B3Current, QString::number(b3));
        enter(w.te_B3Last, QString::number(b3Last));
        enter(w.te_Inv1Current, QString::number(inv));
        enter(w.te_Inv1Last, QString::number(invLast));
    }
    static QString text(const TfrmSolarExposure& w, const char* field) {
        return w.figureEdit(QString::fromLatin1(field))->text();
    }
    static QColor background(const TfrmSolarExposure& w, const char* field) {
        return w.figureEdit(QString::fromLatin1(field))->BackgroundColor();
    }

    QString solarText, meterText;
    std::unique_ptr<TfrmSolarExposure> window;
    MessageLog log;
};

TEST_F(SolarWindowTest, AStoredPageIsFetchedFromTheLocalServerAndChartedInKwhAndMegajoules) {
    LocalHttpServer server;
    ASSERT_TRUE(server.listening());
    server.serve(kPagePath, {200, storedPage("adelaide_2021.html")});
    TfrmSolarExposure* w = openWindow();
    EXPECT_TRUE(w->rb2->isChecked()) << "kWh at start";
    EXPECT_EQ(w->leftAxis()->titleText(), QStringLiteral("Kilowatt hour"));
    EXPECT_TRUE(w->seriesPoints(0).isEmpty()) << "nothing is charted before a page is fetched";
    EXPECT_EQ(server.requests(), 0) << "nothing is fetched before Get is pressed";

    w->cb_Url->setEditText(
        server.url(kPagePath + QStringLiteral("?p_nccObsCode=193&p_display_type=dailyDataFile"
                                              "&p_startYear=2021&p_c=-1234567890&p_stn_num=023000")));
    w->bnGet->click();
    ASSERT_TRUE(w->exposure().fetched())
        << (log.messages.empty() ? "" : log.messages.front().text.toStdString());
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(w->year(), QStringLiteral("2021"));
    EXPECT_EQ(w->te_Station->text(), QStringLiteral("ADELAIDE (WEST TERRACE / NGAYIRDAPIRA)"));
    EXPECT_EQ(w->lbLat->text(), QStringLiteral("-34.93 Degrees"));
    EXPECT_EQ(w->lbEl->text(), QStringLiteral("29 m"));
    EXPECT_EQ(w->tab->currentIndex(), 0);
    EXPECT_EQ(w->chart()->title(), QStringLiteral("Solar Exposure"));

    // Twelve month series of 31 days; 25.06 MJ on 1 January is 7.0 kWh, February's 29th to 31st are 0.
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(w->seriesPoints(m).size(), 31) << "month " << m;
    EXPECT_NEAR(w->seriesPoints(0)[0].y(), 7.0, 1e-5);
    EXPECT_EQ(w->seriesPoints(0)[0].x(), 1.0);
    EXPECT_EQ(values(w->seriesPoints(1)).mid(28), QList<double>({0, 0, 0}));

    w->rb1->click();
    EXPECT_EQ(w->leftAxis()->titleText(), QStringLiteral("Megajoule"));
    EXPECT_NEAR(w->seriesPoints(0)[0].y(), 25.06, 1e-5);
    EXPECT_NEAR(w->seriesPoints(11)[30].y(), 29.6, 1e-5);
    w->rb2->click();
    EXPECT_EQ(w->leftAxis()->titleText(), QStringLiteral("Kilowatt hour"));
    EXPECT_NEAR(w->seriesPoints(0)[0].y(), 7.0, 1e-5);

    // One month, then "Show ALL Months ..." again.
    w->cb_Months->setCurrentIndex(2);
    emit w->cb_Months->activated(2);
    EXPECT_FALSE(w->ch_AllMonths->isChecked());
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(w->seriesPoints(m).size(), m == 2 ? 31 : 0) << "month " << m;
    EXPECT_NEAR(w->seriesPoints(2)[30].y(), 20.2 / 3.58, 1e-5);
    w->cb_Months->setCurrentIndex(12);
    emit w->cb_Months->activated(12);
    EXPECT_TRUE(w->ch_AllMonths->isChecked());
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(w->seriesPoints(m).size(), 31) << "month " << m;

    // The chart prints on a landscape page.
    const QString pdf = TestHome::root() + QStringLiteral("/chart.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    w->PrintChart(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(SolarWindowTest, APageThatCannotBeReadOrAnAddressThatIsNotWebChangesNothing) {
    LocalHttpServer server;
    server.serve(kPagePath, {200, storedPage("adelaide_2021.html")});
    server.serve(QStringLiteral("/notable"), {200, storedPage("no_table.html")});
    server.serve(QStringLiteral("/unavailable"), {200, storedPage("unavailable.html")});
    server.serve(QStringLiteral("/error"), {500, "<html><body>Server error</body></html>"});
    TfrmSolarExposure* w = openWindow();
    w->cb_Url->setEditText(server.url(kPagePath));
    w->bnGet->click();
    ASSERT_TRUE(w->exposure().fetched());
    const QList<double> january = values(w->seriesPoints(0));

    struct Case {
        QString address;
        MessageIcon icon;
        const char* says;
    };
    const Case cases[] = {
        {server.url(QStringLiteral("/notable")), MessageIcon::Error, "no table of daily solar exposure"},
        {server.url(QStringLiteral("/unavailable")), MessageIcon::Information, "temporarily unavailable"},
        {server.url(QStringLiteral("/error")), MessageIcon::Error, "Could not get data"},
        {QStringLiteral("file:///etc/passwd"), MessageIcon::Error, "http"},
    };
    for (const Case& c : cases) {
        log.messages.clear();
        w->cb_Url->setEditText(c.address);
        w->bnGet->click();
        ASSERT_EQ(log.messages.size(), 1u) << c.address.toStdString();
        EXPECT_EQ(log.messages[0].icon, c.icon) << c.address.toStdString();
        EXPECT_TRUE(log.messages[0].text.contains(QLatin1String(c.says), Qt::CaseInsensitive))
            << log.messages[0].text.toStdString();
        EXPECT_EQ(values(w->seriesPoints(0)), january) << "the chart keeps the page read before";
        EXPECT_EQ(w->exposure().page->year, QStringLiteral("2021"));
    }
    EXPECT_EQ(server.requests(), 4) << "the file address is refused without a request";
}

// A page that does not come is cancelled with the progress window's Cancel button.
TEST_F(SolarWindowTest, AFetchThatDoesNotComeIsCancelledFromTheProgressWindow) {
    LocalHttpServer server;
    server.serve(QStringLiteral("/silent"), {200, {}, true});
    TfrmSolarExposure* w = openWindow();
    w->cb_Url->setEditText(server.url(QStringLiteral("/silent")));
    bool clicked = false;
    QTimer::singleShot(300, w, [w, &clicked] {
        for (QPushButton* b : w->findChildren<QPushButton*>(QStringLiteral("bnCancel")))
            if (b->isVisible() && b->isEnabled()) {
                b->click();
                clicked = true;
            }
    });
    w->bnGet->click();
    EXPECT_TRUE(clicked);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.messages[0].text.contains(QLatin1String("The request was cancelled.")))
        << log.messages[0].text.toStdString();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->exposure().fetched());
}

TEST_F(SolarWindowTest, StationsAreSavedLinkedToAMeterAndDeleted) {
    exec(meterText, QStringLiteral("INSERT INTO meter(nmi, address) VALUES('6001234567', '1 Main St')"));
    const int meterId = value(meterText, QStringLiteral("SELECT MAX(id) FROM meter")).toInt();
    TfrmSolarExposure* w = openWindow();
    EXPECT_EQ(w->cb_Months->count(), 13);
    EXPECT_EQ(w->cb_Months->itemText(0), QStringLiteral("January"));
    EXPECT_EQ(w->cb_Months->currentText(), QStringLiteral("Show ALL Months ..."));
    ASSERT_EQ(w->cb_Nmiid->count(), 2);
    EXPECT_EQ(w->cb_Nmiid->itemText(1), QStringLiteral("No link to an NMI ..."));

    // A name with a quote is stored as typed.
    const QString url = QStringLiteral("http://127.0.0.1:9/jsp/ncc/cdio/weatherData/av?p_stn_num=023000");
    w->cb_Url->setEditText(url);
    w->te_Station->setText(QStringLiteral("O'Halloran Hill"));
    w->bnSave->click();
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    w->cb_Url->setEditText(url);
    w->bnSave->click(); // saved already: nothing added
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("This address is saved already."));
    log.messages.clear();
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT COUNT(*) FROM bomUrl")).toInt(), 1);
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT station FROM bomUrl")).toString(),
              QStringLiteral("O'Halloran Hill"));
    ASSERT_EQ(w->cb_Station->count(), 1);
    EXPECT_EQ(w->cb_Url->currentText(), url);
    EXPECT_EQ(w->cb_Nmiid->currentText(), QStringLiteral("No link to an NMI ..."));

    w->cb_Nmiid->setCurrentIndex(0);
    w->bnLink->click();
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT nmi FROM bomUrl")).toInt(), meterId);
    w->cb_Nmiid->setCurrentIndex(1);
    w->cb_Station->setCurrentIndex(0);
    emit w->cb_Station->activated(0);
    EXPECT_EQ(w->cb_Nmiid->currentText(), QStringLiteral("6001234567"));
    EXPECT_EQ(w->te_Station->text(), QStringLiteral("O'Halloran Hill"));

    w->bnBreakLink->click();
    emit w->cb_Url->activated(0);
    EXPECT_EQ(w->cb_Nmiid->currentText(), QStringLiteral("No link to an NMI ..."));
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT nmi FROM bomUrl")).toInt(), -1);

    log.answers = {false};
    w->bnDelete->click();
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT COUNT(*) FROM bomUrl")).toInt(), 1);
    log.answers = {true};
    w->bnDelete->click();
    ASSERT_EQ(log.questions.size(), 2u);
    EXPECT_EQ(log.questions[1].text, QStringLiteral("Are you sure you want to dlete this record. Y/N "));
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT COUNT(*) FROM bomUrl")).toInt(), 0);
    EXPECT_EQ(w->cb_Station->count(), 0);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(SolarWindowTest, TheMetersSolarExportOfAMonthIsPlottedBesideItsExposure) {
    exec(meterText, QStringLiteral("INSERT INTO meter(nmi, address) VALUES('6001234567', '1 Main St')"));
    const int meterId = value(meterText, QStringLiteral("SELECT MAX(id) FROM meter")).toInt();
    const std::pair<const char*, double> readings[] = {
        {"2020/02/01", 0.5}, {"2020/02/29", 1.5}, {"2020/02/29", 2.0}, {"2020/03/01", 9.0}};
    for (const auto& [day, kwh] : readings)
        exec(meterText,
             QStringLiteral(
                 "INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh, periodType, solarPart) "
                 "VALUES(?, 1, ?, '12:00', 0, 'PEAK', ?)"),
             {meterId, QString::fromLatin1(day), kwh});
    LocalHttpServer server;
    server.serve(kPagePath,
                 {200, storedPage("adelaide_2021.html").replace("value=\"2021\"", "value=\"2020\"")});
    TfrmSolarExposure* w = openWindow();
    w->cb_Url->setEditText(server.url(kPagePath));
    w->bnGet->click();
    ASSERT_EQ(w->year(), QStringLiteral("2020"));

    // Not with all months shown: the check is cleared again.
    w->ch_Export->click();
    EXPECT_FALSE(w->ch_Export->isChecked());
    EXPECT_TRUE(w->seriesPoints(12).isEmpty());

    w->cb_Nmiid->setCurrentIndex(0);
    w->cb_Months->setCurrentIndex(1);
    emit w->cb_Months->activated(1);
    w->ch_Export->click();
    ASSERT_TRUE(w->ch_Export->isChecked());
    const QList<QPointF> exported = w->seriesPoints(12);
    ASSERT_EQ(exported.size(), 29) << "February of a leap year";
    EXPECT_EQ(exported[0].y(), 0.5);
    EXPECT_EQ(exported[27].y(), 0.0);
    EXPECT_EQ(exported[28].y(), 3.5);
    EXPECT_EQ(w->statusPanel()->text(), QStringLiteral("Solar Export for February, 2020 is 4.00kWh's"));

    // The markers show the values of every series but the inactive one.
    w->ch_Show->click();
    EXPECT_TRUE(static_cast<QXYSeries*>(w->series(12))->pointLabelsVisible());
    EXPECT_TRUE(static_cast<QAreaSeries*>(w->series(1))->pointLabelsVisible());
    EXPECT_FALSE(static_cast<QXYSeries*>(w->series(16))->pointLabelsVisible());
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

// The worked example of two days: export 10 and 20 kWh at 0.5, import 5 and 15 kWh at 0.2, cost
// 1000, entered as meter and inverter reads through the panel.
TEST_F(SolarWindowTest, ReadingsEnteredInThePanelGiveTheTotalsPaybackAndProjection) {
    const qint64 pv = addInstallation(QStringLiteral("Roof"), 2021);
    TfrmSolarExposure* w = openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmix - Solar Exposure : Roof"));
    ASSERT_EQ(w->gridRows().size(), 12u);
    EXPECT_EQ(w->gridRows()[0].year, 2021);
    EXPECT_EQ(w->gr->verticalHeaderItem(1)->text(), QStringLiteral("Feb"));
    EXPECT_TRUE(text(*w, "exportKwh").isEmpty()) << "no readings: no totals";

    w->tab->setCurrentIndex(1);
    ASSERT_TRUE(w->ch_Editing->isEnabled());
    w->ch_Editing->click();
    EXPECT_TRUE(w->pr->isEnabled());
    EXPECT_EQ(w->ch_Editing->text(), QStringLiteral("Add / Modify Values (F2 to Deactivate)"));

    // A day beyond February's length cannot be selected.
    w->gr->setCurrentCell(2, 0);
    w->gr->setCurrentCell(1, 29);
    EXPECT_EQ(w->selectedDate(), QDate(2021, 3, 1));
    EXPECT_EQ(w->prCaption->text(),
              QStringLiteral(" Ohmix - Meter & Inverter readings for: Mon March 1, 2021"));
    EXPECT_EQ(w->lbPlot->text(), QStringLiteral("Plot for March 2021"));

    // This read below last read: the message, no total, the focus back on this read.
    w->te_E1Current->setText(QStringLiteral("90"));
    enter(w->te_E1Last, QStringLiteral("100"));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral("Current read value cannot be less than last read value."));
    EXPECT_TRUE(w->te_E1TotalKwh->text().isEmpty());
    log.messages.clear();

    // Export above the inverter's output: the message, nothing saved.
    enterDay(*w, 105, 100, 230, 200, 310, 300);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral("Solar Export value cannot be greater than Inverter output value."));
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT COUNT(*) FROM dayReadings")).toInt(), 0);
    log.messages.clear();

    enterDay(*w, 105, 100, 210, 200, 314, 300);
    EXPECT_EQ(w->gr->item(2, 0)->text(), QStringLiteral("10"));
    EXPECT_EQ(w->selectedDate(), QDate(2021, 3, 2)) << "the next day follows";
    // The new day's last reads are the this-reads of the day just stored.
    EXPECT_EQ(w->te_E1Last->text(), QStringLiteral("105"));
    EXPECT_EQ(w->te_B3Last->text(), QStringLiteral("210"));
    EXPECT_EQ(w->te_Inv1Last->text(), QStringLiteral("314"));
    enterDay(*w, 120, 105, 230, 210, 340, 314);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    EXPECT_FALSE(w->unsavedChanges());
    EXPECT_EQ(
        value(solarText, QStringLiteral("SELECT COUNT(*) FROM dayReadings WHERE pvId = ?"), {pv}).toInt(), 2);

    struct Expected {
        const char* field;
        const char* text;
    };
    const Expected figures[] = {
        {"exportKwh", "30.0"},
        {"exportValue", "15.00"},
        {"importValue", "4.00"},
        {"importKwh", "20.00"},
        {"generated", "40.00"},
        {"newRoiYears", "0.29"},
        {"exported", "30.0"},
        {"consumed", "10.00"},
        {"importAverageDailyKwh", "10.00"},
        {"exportAverageDailyKwh", "15.00"},
        {"nettAverageDailyKwh", "5.00"},
        {"importAverageDailyValue", "2.00"},
        {"exportAverageDailyValue", "7.50"},
        {"nettAverageDailyValue", "5.50"},
        {"totalgenerated", "30.0"},
        {"averagePerDay", "15.00"},
        {"nettKwh", "10.00"},
        {"nettValue", "11.00"},
    };
    for (const Expected& e : figures)
        EXPECT_EQ(text(*w, e.field), QLatin1String(e.text)) << e.field;
    EXPECT_EQ(w->lbCr->text(), QStringLiteral("Cr"));
    EXPECT_EQ(w->lbCr1->text(), QStringLiteral("Cr"));
    EXPECT_EQ(background(*w, "nettValue"), QColor(192, 220, 192));
    EXPECT_EQ(background(*w, "nettAverageDailyKwh"), KorvelColors::Highlight());
    // What a saved day writes back into the installation.
    EXPECT_NEAR(value(solarText, QStringLiteral("SELECT newRoiYears FROM pv WHERE id = ?"), {pv}).toDouble(),
                0.29, 1e-9);
    EXPECT_NEAR(
        value(solarText, QStringLiteral("SELECT averagePerDay FROM pv WHERE id = ?"), {pv}).toDouble(), 15,
        1e-9);

    // Import in the cells instead of export.
    w->ch_ShowImport->click();
    EXPECT_EQ(w->gr->item(2, 0)->text(), QStringLiteral("5"));
    EXPECT_EQ(w->gr->item(2, 1)->text(), QStringLiteral("15"));

    // The bill projection of 1 to 31 March: 30 days at the daily averages shown.
    w->tab->setCurrentIndex(2);
    EXPECT_FALSE(w->ch_Editing->isEnabled());
    w->dtp_BillFrom->setDate(QDate(2021, 3, 1));
    w->dtp_BillTo->setDate(QDate(2021, 3, 31));
    EXPECT_EQ(w->te_NoDays->text(), QStringLiteral("30"));
    w->bnCalculate->click();
    const Expected projection[] = {
        {"averageImportRate", "0.2000"},
        {"averageMeterRate", "1.1000"},
        {"averageExportRate", "0.5000"},
        {"averageDailyKwh", "10.00"},
        {"averageDailyExportKwh", "15.00"},
        {"estimatedImportKwh", "300.00"},
        {"estimatedExportKwh", "450.00"},
        {"meterCharge", "33.00"},
        {"importBillValue", "60.00"},
        {"totalExportBillValue", "225.00"},
        {"estGstValue", "9.30"},
        {"billProjectionValue", "122.70"},
    };
    for (const Expected& e : projection)
        EXPECT_EQ(text(*w, e.field), QLatin1String(e.text)) << e.field;
    EXPECT_EQ(w->lbBilCrDr->text(), QStringLiteral("Credit"));
    EXPECT_EQ(background(*w, "billProjectionValue"), QColor(0, 128, 0));

    // A period without readings: the message, figures unchanged.
    w->dtp_BillFrom->setDate(QDate(2022, 3, 1));
    w->dtp_BillTo->setDate(QDate(2022, 3, 31));
    w->bnCalculate->click();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Nothing to do.."));
    EXPECT_EQ(text(*w, "billProjectionValue"), QStringLiteral("122.70"));
}

TEST_F(SolarWindowTest, DayTotalsArePlottedAndDeletedReadingsLeaveTheTotals) {
    const qint64 pv = addInstallation(QStringLiteral("Shed"), 2021);
    for (int day = 1; day <= 2; ++day)
        exec(solarText,
             QStringLiteral("INSERT INTO dayReadings(pvId, year, month, day, dateOf, e1TotalKwh, b3TotalKwh, "
                            "inv1TotalKwh, fitRateKwh, standardRateKwh, meterCharge, gstRate) "
                            "VALUES(?, '2021', 3, ?, ?, ?, ?, ?, 0.5, 0.2, 1.1, 10)"),
             {pv, day, QStringLiteral("2021/03/0%1").arg(day), day == 1 ? 5 : 15, day == 1 ? 10 : 20,
              day == 1 ? 14 : 26});
    TfrmSolarExposure* w = openWindow();
    EXPECT_EQ(w->gr->item(2, 0)->text(), QStringLiteral("10"));
    EXPECT_EQ(text(*w, "exportKwh"), QStringLiteral("30.0"));

    w->tab->setCurrentIndex(1);
    w->gr->setCurrentCell(2, 0);
    EXPECT_EQ(w->te_B3TotalKwh->text(), QStringLiteral("10"));
    w->BitBtn1->click();
    EXPECT_EQ(w->tab->currentIndex(), 0);
    EXPECT_EQ(w->chart()->title(), QStringLiteral("Meter & Inverter Daily Totals"));
    EXPECT_EQ(values(w->seriesPoints(12)), QList<double>({10, 20}));
    EXPECT_EQ(values(w->seriesPoints(13)), QList<double>({14, 26}));
    EXPECT_EQ(values(w->seriesPoints(14)), QList<double>({4, 6}));
    EXPECT_EQ(values(w->seriesPoints(15)), QList<double>({5, 15}));

    // A month without readings says so.
    w->tab->setCurrentIndex(1);
    w->gr->setCurrentCell(3, 0);
    w->BitBtn1->click();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("Please select a month row to plot."));
    log.messages.clear();

    w->tab->setCurrentIndex(1);
    w->ch_Editing->click(); // the delete button is on the entry panel
    w->gr->setCurrentCell(2, 1);
    log.answers = {true};
    w->bnDeleteReads->click();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text,
              QStringLiteral("Are you sure you want to delete readings for \r\n\r\nTuesday March 2, 2021"));
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT COUNT(*) FROM dayReadings")).toInt(), 1);
    EXPECT_TRUE(w->gr->item(2, 1)->text().isEmpty());
    EXPECT_EQ(text(*w, "exportKwh"), QStringLiteral("10.0"));
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(SolarWindowTest, KeysOfTheGridAndThePanelAndUnsavedChanges) {
    addInstallation(QStringLiteral("Roof"), 2021);
    TfrmSolarExposure* w = openWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->tab->setCurrentIndex(1);

    // F2 switches "Add / Modify" on and off on the "PV Data" page only.
    QTest::keyClick(w->gr, Qt::Key_F2);
    EXPECT_TRUE(w->ch_Editing->isChecked());
    EXPECT_TRUE(w->pr->isEnabled());
    QTest::keyClick(w->gr, Qt::Key_F2);
    EXPECT_FALSE(w->ch_Editing->isChecked());
    EXPECT_FALSE(w->pr->isEnabled());
    EXPECT_EQ(w->ch_Editing->text(), QStringLiteral("Add / Modify Values (F2 to Activate)"));
    w->tab->setCurrentIndex(0);
    QTest::keyClick(w->tab, Qt::Key_F2);
    EXPECT_FALSE(w->ch_Editing->isChecked());
    w->tab->setCurrentIndex(1);
    w->gr->setFocus();

    // A cell takes digits, one "-" and one ".": typing 1.2.3 leaves 1.23.
    QTest::keyClick(w->gr, Qt::Key_F2);
    ASSERT_TRUE(w->ch_Editing->isChecked());
    w->gr->setCurrentCell(2, 4);
    w->gr->editItem(w->gr->item(2, 4));
    auto* cell = w->gr->findChild<QLineEdit*>();
    ASSERT_NE(cell, nullptr);
    cell->clear();
    QTest::keyClicks(cell, QStringLiteral("1.2.3-x-"));
    EXPECT_EQ(cell->text(), QStringLiteral("1.23-"));

    // A total that changed and was not saved: changing the page asks, and No saves nothing.
    w->gr->setCurrentCell(2, 5);
    ASSERT_TRUE(w->te_E1Last->isEnabled());
    w->te_E1Current->setText(QStringLiteral("12"));
    enter(w->te_E1Last, QStringLiteral("10"));
    EXPECT_EQ(w->te_E1TotalKwh->text(), QStringLiteral("2.00"));
    EXPECT_TRUE(w->unsavedChanges());
    log.answers = {false};
    w->tab->setCurrentIndex(2);
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text,
              QStringLiteral("Changes have not been saved, do you want to save your work Y/N"));
    EXPECT_FALSE(w->unsavedChanges());
    EXPECT_EQ(value(solarText, QStringLiteral("SELECT COUNT(*) FROM dayReadings")).toInt(), 0);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(SolarWindowTest, RangeTotalsCountOnlyTheDaysBetweenThePickersAndKeepTheirSigns) {
    const qint64 pv = addInstallation(QStringLiteral("Roof"), 2021);
    // March: export 10 kWh, import 100 kWh (a negative balance); April: export 30, import 5.
    const std::tuple<const char*, int, double, double> days[] = {{"2021/03/01", 3, 100, 10},
                                                                 {"2021/04/01", 4, 5, 30}};
    for (const auto& [date, month, imported, exported] : days)
        exec(solarText,
             QStringLiteral("INSERT INTO dayReadings(pvId, year, month, day, dateOf, e1TotalKwh, b3TotalKwh, "
                            "inv1TotalKwh, fitRateKwh, standardRateKwh, meterCharge, gstRate) "
                            "VALUES(?, '2021', ?, 1, ?, ?, ?, 40, 0.5, 0.2, 1.1, 10)"),
             {pv, month, QString::fromLatin1(date), imported, exported});
    TfrmSolarExposure* w = openWindow();
    EXPECT_EQ(text(*w, "exportKwh"), QStringLiteral("40.0"));
    EXPECT_EQ(text(*w, "nettKwh"), QStringLiteral("65.00")) << "all time: without its \"-\"";
    EXPECT_EQ(background(*w, "nettKwh"), QColor(255, 0, 0));

    w->ch_RangeTotals->setChecked(true);
    w->dtp_From->setDate(QDate(2021, 3, 1));
    w->dtp_To->setDate(QDate(2021, 3, 31));
    w->bnGridRefresh->setEnabled(true);
    w->bnGridRefresh->click();
    EXPECT_EQ(text(*w, "exportKwh"), QStringLiteral("10.0"));
    EXPECT_EQ(text(*w, "nettKwh"), QStringLiteral("-90.00")) << "in range mode the sign stays";
    EXPECT_EQ(text(*w, "newRoiYears"), QStringLiteral("0.00"));
    EXPECT_EQ(w->lbCr->text(), QStringLiteral("Dr"));
    // The refresh marks the days of the range.
    EXPECT_TRUE(w->gridRows()[2].days[0].inRange);
    EXPECT_FALSE(w->gridRows()[3].days[0].inRange);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(SolarWindowTest, ANewFromDateRebuildsTheGridAcrossTheYearAndIsKept) {
    const qint64 pv = addInstallation(QStringLiteral("Roof"), 2021);
    exec(solarText,
         QStringLiteral("INSERT INTO dayReadings(pvId, year, month, day, dateOf, b3TotalKwh, e1TotalKwh) "
                        "VALUES(?, '2022', 1, 5, '2022/01/05', 7.5, 3)"),
         {pv});
    TfrmSolarExposure* w = openWindow();
    w->dtp_To->setDate(QDate(2022, 10, 31));
    w->dtp_From->setDate(QDate(2021, 11, 1));
    emit w->dtp_From->editingFinished();
    ASSERT_EQ(w->gridRows().size(), 12u);
    EXPECT_EQ(w->gridRows()[0].month, 11);
    EXPECT_EQ(w->gridRows()[0].year, 2021);
    EXPECT_EQ(w->gridRows()[2].month, 1);
    EXPECT_EQ(w->gridRows()[2].year, 2022);
    EXPECT_EQ(w->gr->verticalHeaderItem(0)->text(), QStringLiteral("Nov"));
    EXPECT_EQ(w->gr->item(2, 4)->text(), QStringLiteral("7.5"));
    EXPECT_TRUE(w->bnGridRefresh->isEnabled());
    EXPECT_EQ(w->year(), QStringLiteral("2021"));
    EXPECT_EQ(value(solarText,
                    QStringLiteral("SELECT year || '/' || startMonth || '/' || endMonth FROM pvDefaults "
                                   "WHERE pvId = ?"),
                    {pv})
                  .toString(),
              QStringLiteral("2021/11/10"));

    // A To month before the From month is refused.
    w->dtp_To->setDate(QDate(2021, 10, 31));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("\"Month To\" cannot be less than month from..."));
    EXPECT_FALSE(w->bnGridRefresh->isEnabled());
}

// Through the main window: "Solar Exposure" opens one window by title on the registered sources.
class SolarWindowFromMainTest : public ::testing::Test {
protected:
    void SetUp() override { resetStores(); }
    void TearDown() override { resetStores(); }
    MessageLog log;
};

TEST_F(SolarWindowFromMainTest, SolarExposureOpensOneWindowAndFollowsTheSampleSwitch) {
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    QAction* item = main.findChild<QAction*>(QStringLiteral("mnuSolarEx"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    main.ShowSolarExposure();
    const QList<TfrmSolarExposure*> windows = main.findChildren<TfrmSolarExposure*>();
    ASSERT_EQ(windows.size(), 1);
    TfrmSolarExposure* w = windows[0];
    EXPECT_EQ(main.formsAgent()->IndexOf(QStringLiteral("Ohmix - Solar Exposure")), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmix - Solar Exposure"));
    EXPECT_EQ(w->cb_Months->count(), 13);
    EXPECT_EQ(w->cb_Nmiid->count(), 1) << "a fresh working database has no meters";

    // The window works on the program's solar exposure database.
    w->cb_Url->setEditText(
        QStringLiteral("https://example.invalid/jsp/ncc/cdio/weatherData/av?p_stn_num=023000"));
    w->te_Station->setText(QStringLiteral("Adelaide"));
    w->bnSave->click();
    TOdbcSession solar;
    ASSERT_TRUE(solar.open(SqliteConnectText(main.folders().solarExposureDatabaseFile)));
    EXPECT_EQ(solar.value(QStringLiteral("SELECT station FROM bomUrl")).toString(),
              QStringLiteral("Adelaide"));
    EXPECT_EQ(w->cb_Station->count(), 1);

    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger();
    EXPECT_GT(w->cb_Nmiid->count(), 1) << "the sample database's meters";
    EXPECT_EQ(w->cb_Nmiid->itemText(w->cb_Nmiid->count() - 1), QStringLiteral("No link to an NMI ..."));
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

} // namespace
