// The bill analysis window on real controls, offscreen, against real databases through the driver
// manager and the SQLite ODBC driver: the tree and "Get Record" on the shipped sample database
// (every figure as the analysis gives it), entering, saving and re-opening a bill with two rate
// changes, the fields a meter does not use, the GST conversion on Enter, the rate-date checks, a
// refused save and a refused delete.
#include "analysis/AnalysisDatabase.h"
#include "analysis/ReadCycleRecord.h"
#include "analysis/TfrmReadCycle.h"
#include "core/Schema.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelTreeView.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;

namespace {

QDate date(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd"));
}

class BillWindowTest : public ::testing::Test {
protected:
    // The window on a database, loaded as the main window loads it.
    TfrmReadCycle* openWindow(const QString& databaseFile) {
        window = std::make_unique<TfrmReadCycle>();
        window->db.setDSNLessConnection(true);
        window->db.setConnectionString(TestHome::sqliteConnectionString(databaseFile));
        window->db.setConnected(true);
        window->OpenMeterDetails = [this] { ++meterDetailsOpened; };
        window->LoadBillWindow(true);
        return window.get();
    }
    TKorvelNode* root() { return dynamic_cast<TKorvelNode*>(window->tv->topLevelItem(0)); }
    TKorvelNode* child(TKorvelNode* node, int i) { return dynamic_cast<TKorvelNode*>(node->child(i)); }
    void click(QTreeWidgetItem* node) {
        window->tv->setCurrentItem(node);
        window->tvClick();
    }
    // Clicks the meter, then its cycle with this id, and presses "Get Record".
    void getRecord(int meterIndex, int cycleId) {
        TKorvelNode* meter = child(root(), meterIndex);
        ASSERT_NE(meter, nullptr);
        click(meter);
        for (int i = 0; i < meter->childCount(); ++i)
            if (child(meter, i)->RecordId() == cycleId) {
                click(meter->child(i));
                window->bnGet->click();
                return;
            }
        FAIL() << "no node for cycle " << cycleId;
    }
    TKorvelEdit* edit(const char* field) { return window->billEdit(QString::fromLatin1(field)); }
    static void setDate(TKorvelDateTimePicker* picker, const char* text) { picker->setDate(date(text)); }
    static void press(QWidget* w, Qt::Key key) { QTest::keyClick(w, key); }

    MessageLog log;
    std::unique_ptr<TfrmReadCycle> window;
    int meterDetailsOpened = 0;
};

QString sampleDatabase() {
    const QString folder = TestHome::root() + QStringLiteral("/sample");
    QDir().mkpath(folder);
    EnsureDatabaseFiles(folder);
    return folder + QLatin1Char('/') + kSampleDatabaseFile;
}

} // namespace

TEST_F(BillWindowTest, SampleCycleShowsEveryFigureTheAnalysisGives) {
    const QString file = sampleDatabase();
    TfrmReadCycle* w = openWindow(file);
    ASSERT_EQ(root()->text(0), QStringLiteral("Meters by NMI"));
    ASSERT_EQ(root()->childCount(), 1);
    EXPECT_EQ(child(root(), 0)->text(0), QStringLiteral("4103005617"));

    click(child(root(), 0));
    TKorvelNode* meter = child(root(), 0);
    ASSERT_EQ(meter->childCount(), 4);
    EXPECT_EQ(meter->child(0)->text(0), QStringLiteral("2023/10/01 to 2023/12/31")); // newest first
    EXPECT_EQ(meter->child(3)->text(0), QStringLiteral("2023/01/01 to 2023/03/31"));
    EXPECT_FALSE(w->bnGet->isEnabled());
    EXPECT_TRUE(w->bnAssignRetailer->isEnabled());

    QSignalSpy graph(w, &TfrmReadCycle::graphRequested);
    QSignalSpy print(w, &TfrmReadCycle::printRequested);
    getRecord(0, 3);
    EXPECT_EQ(w->pgDetails->currentIndex(), 1);
    EXPECT_TRUE(w->RecordLoaded);
    EXPECT_EQ(w->cb_Nmiid->currentText(), QStringLiteral("4103005617"));
    EXPECT_EQ(w->dte_DateFrom->date(), date("2023/07/01"));
    EXPECT_EQ(w->te_Address->text(), QStringLiteral("1 Sample Street, Sampletown NSW 2000"));
    EXPECT_TRUE(w->bnEdit->isEnabled());
    EXPECT_TRUE(w->bnDelete->isEnabled());
    EXPECT_TRUE(w->bnAdd->isEnabled());
    EXPECT_FALSE(w->bnSave->isEnabled());
    EXPECT_TRUE(w->bnGraph->isEnabled());
    EXPECT_TRUE(w->bnPrint->isEnabled());
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();

    // The pages show what the analysis of the same cycle gives, control by control.
    TOdbcSession session;
    ASSERT_TRUE(session.open(TestHome::sqliteConnectionString(file)));
    TBillFields bill;
    ASSERT_TRUE(Done(TBillFields::Load(session, 3, bill)));
    TConfig config;
    ASSERT_TRUE(Done(ReadMeterConfig(session, 1, config)));
    TReadCycleAnalysis expected(TAnalysisOptions::FromConfig(config, false));
    ASSERT_EQ(expected.ShowReadCycle(session, bill, config, QStringLiteral("4103005617")).outcome,
              AnalysisResult::analysed);
    int compared = 0;
    for (const TPageTexts* page : {&expected.analysisPage(), &expected.verificationPage()})
        for (const auto& [name, text] : page->entries()) {
            SCOPED_TRACE(name.toStdString());
            if (QLineEdit* e = w->figure(name)) {
                EXPECT_EQ(e->text(), text);
                ++compared;
            } else {
                auto* picker = w->pgAnalysis->findChild<QDateEdit*>(name);
                ASSERT_NE(picker, nullptr);
                EXPECT_EQ(picker->date().toString(QStringLiteral("dd/MM/yyyy")), text);
            }
        }
    EXPECT_GT(compared, 50);
    // The sample's third bill is over-charged by $3.90 (its generator says so); the bill is net of its
    // solar credit.
    EXPECT_EQ(w->figure(QStringLiteral("diff"))->text(), QStringLiteral("+3.90"));
    EXPECT_EQ(w->lbDiffMsg->text(),
              QStringLiteral("Your bill of $666.46 is $3.90 more than your meter data gives after the solar "
                             "credit of $33.99: you were over-charged by $3.90."));
    EXPECT_EQ(w->te_BillSolarValue->text(),
              expected.billDetailsPage().value(QStringLiteral("billSolarValue")));
    EXPECT_EQ(w->te_MeterChargeExGst->text(),
              expected.billDetailsPage().value(QStringLiteral("meterChargeExGst")));
    EXPECT_EQ(w->lbMonths->text(), expected.labels().value(QStringLiteral("lbMonths")));

    // The monthly chart: one bar per month and band of the meter, in the analysis's order.
    const std::vector<TChartBar> bars = expected.MonthlyChartBars(config);
    ASSERT_EQ(w->chart->series().size(), 1);
    auto* series = qobject_cast<QAbstractBarSeries*>(w->chart->series().first());
    ASSERT_NE(series, nullptr);
    ASSERT_FALSE(bars.empty());
    for (QBarSet* set : series->barSets()) {
        ASSERT_EQ(size_t(set->count()), bars.size());
        for (size_t i = 0; i < bars.size(); ++i)
            EXPECT_DOUBLE_EQ(set->at(qsizetype(i)), set->label() == bars[i].colour ? bars[i].value : 0.0);
    }

    // "Actual for month" and back to the average.
    w->rbActual->click();
    EXPECT_TRUE(w->cb_MonthsOfPeriod->isEnabled());
    w->cb_MonthsOfPeriod->setCurrentIndex(w->cb_MonthsOfPeriod->findText(QStringLiteral("August")));
    emit w->cb_MonthsOfPeriod->activated(w->cb_MonthsOfPeriod->currentIndex());
    EXPECT_EQ(w->figure(QStringLiteral("mDays"))->text(), QStringLiteral("31"));
    EXPECT_EQ(w->gbConsumption->title(), QStringLiteral("Consumption (Average for August )"));
    w->rbAverage->click();
    EXPECT_EQ(w->gbConsumption->title(), QStringLiteral("Consumption (Average for cycle)"));
    EXPECT_EQ(w->figure(QStringLiteral("mDays"))->text(),
              expected.analysisPage().value(QStringLiteral("mDays")));

    w->bnGraph->click();
    w->bnPrint->click();
    ASSERT_EQ(graph.size(), 1);
    EXPECT_EQ(graph.first().first().toInt(), 3);
    ASSERT_EQ(print.size(), 1);
    EXPECT_EQ(print.first().first().toInt(), 3);
}

TEST_F(BillWindowTest, EmptyDatabaseOffersTheMeterDetails) {
    AnalysisFixture db;
    openWindow(db.path());
    ASSERT_EQ(window->tv->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), QStringLiteral("Add meter detailes"));
    click(root());
    EXPECT_EQ(meterDetailsOpened, 1);
    EXPECT_TRUE(window->SelectedCycleId.isEmpty());
    // No cycle chosen: "Get Record" says so and loads nothing.
    window->bnGetClick();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages.front().caption, QStringLiteral("No Records"));
    EXPECT_EQ(window->agent->RecordId, -1);
}

// A meter with peak and off peak only, a cycle of 31 days of readings and a bill with a total.
struct BillDatabase {
    AnalysisFixture db;
    int meter = 0;
    int cycle = 0;
    explicit BillDatabase(const QVariantMap& bill = {}) {
        meter = db.addMeter({{QStringLiteral("nmi"), QStringLiteral("6001000001")},
                             {QStringLiteral("address"), QStringLiteral("2 Test Road")},
                             {QStringLiteral("incShoulder"), 0},
                             {QStringLiteral("incControlledLoad"), 0}});
        QVariantMap b{{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                      {QStringLiteral("dateTo"), QStringLiteral("2021/05/31")},
                      {QStringLiteral("readMonth"), 5},
                      {QStringLiteral("billTotal"), 100.0},
                      {QStringLiteral("peakCharge"), 0.3},
                      {QStringLiteral("offPeakCharge"), 0.15},
                      {QStringLiteral("meterCharge"), 1.0}};
        for (auto it = bill.begin(); it != bill.end(); ++it)
            b.insert(it.key(), it.value());
        cycle = db.addCycle(meter, b);
        db.addReadings(meter, cycle, date("2021/05/01"), date("2021/05/31"), [](const QDate&, int n) {
            return FixtureReading{n > 14 && n < 40 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK"), 0.5};
        });
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        return db.session().value(sql, params);
    }
};

TEST_F(BillWindowTest, NewBillWithTwoRateChangesIsSavedAndReopened) {
    BillDatabase data;
    TfrmReadCycle* w = openWindow(data.db.path());
    getRecord(0, data.cycle);
    ASSERT_EQ(w->pgDetails->currentIndex(), 1);

    log.answers = {true, false}; // kWh rates inclusive of GST: yes; meter rate: no
    w->bnAddClick();
    ASSERT_EQ(log.questions.size(), 2u);
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("kWh Rate - GST"));
    EXPECT_EQ(log.questions[1].caption, QStringLiteral("Meter Charge - GST"));
    EXPECT_TRUE(w->ch_IncGst->isChecked());
    EXPECT_FALSE(w->ch_MeterCharge->isChecked());
    EXPECT_TRUE(w->p->isEnabled());
    EXPECT_FALSE(w->tv->isEnabled());
    EXPECT_TRUE(w->bnSave->isEnabled());
    EXPECT_EQ(w->cb_Nmiid->currentText(), QStringLiteral("6001000001"));
    // Rate 1 fields are closed until the rate change has a date.
    EXPECT_FALSE(edit("peakRate1")->isEnabled());

    const QString docRef = QStringLiteral("INV-7'; DROP TABLE readCycle; --");
    edit("docRef")->setText(docRef);
    setDate(w->dte_DateFrom, "2021/06/01");
    setDate(w->dte_DateTo, "2021/08/31");
    setDate(w->dte_RateChange1From, "2021/07/01");
    setDate(w->dte_RateChange1To, "2021/07/31");
    setDate(w->dte_RateChange2From, "2021/08/01");
    setDate(w->dte_RateChange2To, "2021/08/31");
    EXPECT_FALSE(w->_rateChange1From->text().isEmpty());
    EXPECT_TRUE(edit("peakRate1")->isEnabled());
    EXPECT_TRUE(edit("peakRate2")->isEnabled());
    EXPECT_TRUE(edit("meterCharge2")->isEnabled());
    EXPECT_FALSE(edit("shoulderRate1")->isEnabled()); // the meter has no shoulder band

    // The base peak rate is typed inclusive of GST; Enter converts it and moves on.
    edit("peakCharge")->setText(QStringLiteral("0.2750"));
    edit("peakCharge")->setFocus();
    press(edit("peakCharge"), Qt::Key_Return);
    EXPECT_EQ(edit("peakCharge")->text(), QStringLiteral("0.2500"));
    const struct {
        const char* field;
        const char* text;
    } entries[] = {{"billTotal", "321.45"},  {"totalKWH", "900"},         {"peakRate1", "0.26"},
                   {"peakRate2", "0.27"},    {"offPeakCharge", "0.12"},   {"offPeakRate1", "0.13"},
                   {"offPeakRate2", "0.14"}, {"meterCharge", "1.1"},      {"meterCharge1", "1.2"},
                   {"meterCharge2", "1.3"},  {"peakRateOffered", "0.25"}, {"meterRateOffered", "1.1"}};
    for (const auto& e : entries)
        edit(e.field)->setText(QString::fromLatin1(e.text));
    w->bnSaveClick();
    for (const KorvelMessage& m : log.messages)
        ADD_FAILURE() << m.caption.toStdString() << ": " << m.text.toStdString();

    const int saved = data.value(QStringLiteral("SELECT MAX(id) FROM readCycle")).toInt();
    ASSERT_NE(saved, data.cycle);
    EXPECT_EQ(data.value(QStringLiteral("SELECT docRef FROM readCycle WHERE id = ?"), {saved}).toString(),
              docRef);
    EXPECT_EQ(data.value(QStringLiteral("SELECT nmiId FROM readCycle WHERE id = ?"), {saved}).toInt(),
              data.meter);
    EXPECT_EQ(
        data.value(QStringLiteral("SELECT rateChange1From FROM readCycle WHERE id = ?"), {saved}).toString(),
        QStringLiteral("2021/07/01"));
    EXPECT_EQ(
        data.value(QStringLiteral("SELECT rateChange2To FROM readCycle WHERE id = ?"), {saved}).toString(),
        QStringLiteral("2021/08/31"));
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT peakCharge FROM readCycle WHERE id = ?"), {saved}).toDouble(),
        0.25);
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT peakRate2 FROM readCycle WHERE id = ?"), {saved}).toDouble(), 0.27);
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT meterCharge2 FROM readCycle WHERE id = ?"), {saved}).toDouble(),
        1.3);
    EXPECT_EQ(
        data.value(QStringLiteral("SELECT COUNT(*) FROM LastOfferedRates WHERE meterId = ?"), {data.meter})
            .toInt(),
        1);

    // Back to browsing on the saved bill, shown as stored.
    EXPECT_EQ(w->agent->EditMode, 3);
    EXPECT_FALSE(w->p->isEnabled());
    EXPECT_TRUE(w->tv->isEnabled());
    EXPECT_EQ(w->agent->RecordId, saved);
    EXPECT_EQ(edit("docRef")->text(), docRef);
    EXPECT_EQ(w->te_NoDaysRate1->text(), QStringLiteral("30"));
    EXPECT_EQ(w->te_NoDaysRate2->text(), QStringLiteral("30"));
    EXPECT_EQ(child(child(root(), 0), 0)->RecordId(), saved); // the newest cycle heads the meter's list

    // Re-opened from the tree.
    getRecord(0, data.cycle);
    EXPECT_NE(edit("docRef")->text(), docRef);
    getRecord(0, saved);
    EXPECT_EQ(edit("docRef")->text(), docRef);
    EXPECT_EQ(w->dte_RateChange2From->date(), date("2021/08/01"));
    EXPECT_EQ(edit("peakRate1")->text(), QStringLiteral("0.26"));

    // The next new bill starts with the offered rates just saved.
    log.answers = {false, false};
    w->bnAddClick();
    EXPECT_EQ(edit("peakRateOffered")->text(), QStringLiteral("0.25"));
    EXPECT_EQ(edit("meterRateOffered")->text(), QStringLiteral("1.1"));
}

TEST_F(BillWindowTest, FieldsOfUnusedBandsAndRatePeriodsAreLeftOut) {
    BillDatabase data({{QStringLiteral("rateChange1From"), QStringLiteral("2021/05/10")},
                       {QStringLiteral("rateChange1To"), QStringLiteral("2021/05/31")},
                       {QStringLiteral("peakCharge"), 0.3245},
                       {QStringLiteral("totalKWH"), 12345.67}});
    TfrmReadCycle* w = openWindow(data.db.path());
    getRecord(0, data.cycle);
    // Figures show every decimal they were stored with, so that a save keeps them.
    EXPECT_EQ(edit("peakCharge")->text(), QStringLiteral("0.3245"));
    EXPECT_EQ(edit("totalKWH")->text(), QStringLiteral("12,345.67"));
    EXPECT_EQ(edit("meterCharge")->text(), QStringLiteral("1.00"));
    EXPECT_EQ(w->_rateChange1From->text().isEmpty(), false);
    EXPECT_TRUE(w->_rateChange2From->text().isEmpty());
    EXPECT_EQ(w->te_NoDaysRate1->text(), QStringLiteral("21"));
    EXPECT_TRUE(w->te_NoDaysRate2->text().isEmpty());

    QStringList entered;
    for (const TKorvelField* f : w->agent->FocusFields)
        entered << f->FieldName.toLower();
    const struct {
        const char* field;
        bool entered;
    } cases[] = {
        {"peakCharge", true},
        {"offPeakCharge", true},
        {"shoulderRate", false},       // no shoulder band
        {"controlledLoadRate", false}, // no controlled load
        {"peakRate1", true},
        {"offPeakRate1", true},
        {"shoulderRate1", false},
        {"meterCharge1", true},
        {"meterRateOffered1", true},
        {"peakRate2", false},
        {"meterCharge2", false}, // no rate change 2
        {"docRef", true},
        {"billTotal", true},
        {"solarKwh", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(entered.contains(QString::fromLatin1(c.field).toLower()), c.entered);
        EXPECT_EQ(w->billControl(QString::fromLatin1(c.field))->isEnabledTo(w->p), c.entered);
    }

    // A field left out is not written by a save: its stored value stays.
    data.db.session().exec(QStringLiteral("UPDATE readCycle SET shoulderRate = 0.99 WHERE id = ?"),
                           {data.cycle});
    w->bnEditClick();
    edit("shoulderRate")->setText(QStringLiteral("0.11"));
    edit("billTotal")->setText(QStringLiteral("123.40"));
    w->bnSaveClick();
    EXPECT_TRUE(log.messages.empty());
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT shoulderRate FROM readCycle WHERE id = ?"), {data.cycle})
            .toDouble(),
        0.99);
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT billTotal FROM readCycle WHERE id = ?"), {data.cycle}).toDouble(),
        123.4);
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT peakCharge FROM readCycle WHERE id = ?"), {data.cycle}).toDouble(),
        0.3245);
    EXPECT_DOUBLE_EQ(
        data.value(QStringLiteral("SELECT totalKWH FROM readCycle WHERE id = ?"), {data.cycle}).toDouble(),
        12345.67);
}

TEST_F(BillWindowTest, EnterConvertsRatesTypedInclusiveOfGst) {
    BillDatabase data;
    TfrmReadCycle* w = openWindow(data.db.path());
    getRecord(0, data.cycle);
    struct Case {
        const char* field;
        bool ratesIncGst;
        bool meterIncGst;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"peakCharge", true, false, "0.2750", "0.2500"},
        {"offPeakCharge", true, false, "0.1100", "0.1000"},
        {"meterCharge", false, true, "1.1000", "1.0000"},
        {"meterCharge", true, false, "1.1000", "1.1000"}, // the meter rate follows its own box
        {"peakCharge", false, true, "0.2750", "0.2750"},  // rates not inclusive
        {"peakRate1", true, true, "0.2750", "0.2750"},    // rate-change rates are not converted
        {"peakRateOffered", true, true, "0.2750", "0.2750"},
    };
    w->bnEditClick();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        w->ch_IncGst->setChecked(c.ratesIncGst);
        w->ch_MeterCharge->setChecked(c.meterIncGst);
        TKorvelEdit* e = edit(c.field);
        e->setEnabled(true);
        e->setText(QString::fromLatin1(c.typed));
        e->setFocus();
        press(e, Qt::Key_Return);
        EXPECT_EQ(e->text(), QString::fromLatin1(c.shown));
    }
    // Leaving the concession rate copies the off-peak rate into it.
    edit("offPeakCharge")->setText(QStringLiteral("0.1234"));
    edit("opConcession")->setFocus();
    press(edit("opConcession"), Qt::Key_Tab);
    EXPECT_EQ(edit("opConcession")->text(), QStringLiteral("0.1234"));
}

TEST_F(BillWindowTest, BadRateDatesStopTheSaveOnTheirField) {
    struct Case {
        const char* name;
        const char* r1From;
        const char* r1To;
        const char* r2From;
        const char* r2To;
        const char* message; // empty: saved
    };
    // The cycle runs from 2021/05/01 to 2021/05/31.
    const Case cases[] = {
        {"Rate1FromOnCycleStart", "2021/05/01", "2021/05/20", nullptr, nullptr,
         "Please enter a valid Rate 1 ( From ) date."},
        {"Rate1ToBeforeFrom", "2021/05/10", "2021/05/09", nullptr, nullptr,
         "Please enter a valid Rate 1 ( To ) date."},
        {"Rate2FromOnCycleEnd", "2021/05/10", "2021/05/20", "2021/05/31", "2021/06/05",
         "Please enter a valid Rate 2 ( From ) date."},
        {"Rate2ToOnFrom", "2021/05/10", "2021/05/20", "2021/05/21", "2021/05/21",
         "Please enter a valid Rate 2 ( To ) date."},
        {"Good", "2021/05/10", "2021/05/20", "2021/05/21", "2021/05/31", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillDatabase data;
        TfrmReadCycle* w = openWindow(data.db.path());
        getRecord(0, data.cycle);
        w->bnEditClick();
        setDate(w->dte_RateChange1From, c.r1From);
        setDate(w->dte_RateChange1To, c.r1To);
        if (c.r2From) {
            setDate(w->dte_RateChange2From, c.r2From);
            setDate(w->dte_RateChange2To, c.r2To);
        }
        log.messages.clear();
        w->bnSaveClick();
        const QVariant stored =
            data.value(QStringLiteral("SELECT rateChange1From FROM readCycle WHERE id = ?"), {data.cycle});
        if (*c.message) {
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages.front().text, QString::fromLatin1(c.message));
            EXPECT_EQ(w->agent->EditMode, 1); // still editing
            EXPECT_TRUE(w->bnSave->isEnabled());
            EXPECT_TRUE(stored.isNull() || stored.toString().isEmpty()) << stored.toString().toStdString();
        } else {
            EXPECT_TRUE(log.messages.empty());
            EXPECT_EQ(stored.toString(), QString::fromLatin1(c.r1From));
            EXPECT_EQ(w->agent->EditMode, 3);
        }
    }
}

TEST_F(BillWindowTest, RefusedSaveSaysSoAndKeepsEditing) {
    BillDatabase data;
    TfrmReadCycle* w = openWindow(data.db.path());
    getRecord(0, data.cycle);
    w->bnEditClick();
    edit("totalKWH")->setText(QStringLiteral("12x4"));
    edit("docRef")->setText(QStringLiteral("changed"));
    w->bnSaveClick();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.messages.front().text.contains(QStringLiteral("Total K W H"), Qt::CaseInsensitive) ||
                log.messages.front().text.contains(QStringLiteral("totalKWH"), Qt::CaseInsensitive))
        << log.messages.front().text.toStdString();
    EXPECT_EQ(w->agent->EditMode, 1);
    EXPECT_TRUE(w->p->isEnabled());
    EXPECT_TRUE(w->bnSave->isEnabled());
    EXPECT_TRUE(
        data.value(QStringLiteral("SELECT docRef FROM readCycle WHERE id = ?"), {data.cycle}).isNull());

    // The database refusing the statement is told too, and the bill stays open.
    data.db.session().exec(
        QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON readCycle BEGIN SELECT RAISE(ABORT, "
                       "'bills are kept'); END"));
    log.messages.clear();
    edit("totalKWH")->setText(QStringLiteral("124"));
    w->bnSaveClick();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages.front().caption, QStringLiteral("Not saved"));
    EXPECT_EQ(w->agent->EditMode, 1);
    EXPECT_TRUE(w->bnSave->isEnabled());

    // Cancel keeps what was typed on screen and goes back to browsing.
    log.answers = {true};
    w->bnCancelClick();
    EXPECT_EQ(w->agent->EditMode, 3);
    EXPECT_FALSE(w->p->isEnabled());
    EXPECT_EQ(edit("docRef")->text(), QStringLiteral("changed"));
}

TEST_F(BillWindowTest, PageChangeWhileEditingAsksToCancel) {
    BillDatabase data;
    TfrmReadCycle* w = openWindow(data.db.path());
    getRecord(0, data.cycle);
    w->bnEditClick();
    log.answers = {false};
    w->pgDetails->setCurrentIndex(2);
    EXPECT_EQ(w->pgDetails->currentIndex(), 1);
    EXPECT_EQ(w->agent->EditMode, 1);
    log.answers = {true};
    w->pgDetails->setCurrentIndex(2);
    EXPECT_EQ(w->pgDetails->currentIndex(), 2);
    EXPECT_EQ(w->agent->EditMode, 3);
    EXPECT_FALSE(w->p->isEnabled());
    for (QToolButton* b : {w->bnAdd, w->bnEdit, w->bnSave, w->bnDelete, w->bnCancel})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(log.questions.back().text,
              QStringLiteral("Are you sure you want to cancel the operation Y/N "));
}

TEST_F(BillWindowTest, DeleteRemovesTheCycleAndItsReadingsOrNothing) {
    BillDatabase data;
    TfrmReadCycle* w = openWindow(data.db.path());
    getRecord(0, data.cycle);
    const auto readings = [&data] {
        return data.value(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = ?"), {data.cycle})
            .toInt();
    };
    ASSERT_EQ(readings(), 31 * 48);

    // Refused by the database: the readings stay with their cycle, and the person is told.
    data.db.session().exec(
        QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON readCycle BEGIN SELECT RAISE(ABORT, "
                       "'bills are kept'); END"));
    log.answers = {true};
    w->bnDeleteClick();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions.front().caption, QStringLiteral("WARNING! Delete record."));
    EXPECT_TRUE(log.questions.front().text.contains(QStringLiteral("NMI Number:[ 6001000001]")));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(log.messages.front().text.contains(QStringLiteral("nothing was deleted")));
    EXPECT_EQ(readings(), 31 * 48);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM readCycle")).toInt(), 1);

    data.db.session().exec(QStringLiteral("DROP TRIGGER keep"));
    log.answers = {true};
    w->bnDeleteClick();
    EXPECT_EQ(readings(), 0);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM readCycle")).toInt(), 0);
    EXPECT_EQ(w->agent->RecordId, -1);
    EXPECT_EQ(child(root(), 0)->childCount(), 0);
}

TEST_F(BillWindowTest, TypedNamesAndAddressAreStoredAsTyped) {
    BillDatabase data;
    TfrmReadCycle* w = openWindow(data.db.path());
    click(child(root(), 0));
    const QString retailer = QStringLiteral("O'Neil & Sons'); DELETE FROM meter; --");
    w->cb_Retailer_Name->setEditText(retailer);
    log.answers = {true};
    press(w->cb_Retailer_Name, Qt::Key_Return);
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(w->cb_Retailer_Name->currentText(), retailer);
    w->bnAssignRetailer->click();
    EXPECT_EQ(
        data.value(QStringLiteral(
                       "SELECT r.name FROM retailer r JOIN meter m ON m.retailerId = r.id WHERE m.id = ?"),
                   {data.meter})
            .toString(),
        retailer);

    const QString address = QStringLiteral("3 O'Connell St, Smith's Hill");
    getRecord(0, data.cycle);
    w->bnEditClick();
    // Enter on the NMI shows its meter's address and moves there (focus needs an active window).
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->te_Address->clear();
    w->cb_Nmiid->setFocus();
    press(w->cb_Nmiid, Qt::Key_Return);
    EXPECT_EQ(w->te_Address->text(), QStringLiteral("2 Test Road"));
    EXPECT_TRUE(w->te_Address->hasFocus());
    w->te_Address->setText(address);
    w->te_Address->setFocus();
    press(w->te_Address, Qt::Key_Return);
    EXPECT_EQ(data.value(QStringLiteral("SELECT address FROM meter WHERE id = ?"), {data.meter}).toString(),
              address);
    EXPECT_EQ(data.value(QStringLiteral("SELECT COUNT(*) FROM meter")).toInt(), 1);
}

TEST_F(BillWindowTest, CycleWithoutReadingsOrTotalShowsTheBillOnly) {
    struct Case {
        const char* name;
        bool readings;
        bool billTotal;
    };
    for (const Case& c : {Case{"NoReadings", false, true}, Case{"NoBillTotal", true, false}}) {
        SCOPED_TRACE(c.name);
        AnalysisFixture db;
        const int meter = db.addMeter();
        QVariantMap bill{{QStringLiteral("dateFrom"), QStringLiteral("2021/05/01")},
                         {QStringLiteral("dateTo"), QStringLiteral("2021/05/31")},
                         {QStringLiteral("docRef"), QStringLiteral("B-1")}};
        if (c.billTotal)
            bill.insert(QStringLiteral("billTotal"), 10.0);
        const int cycle = db.addCycle(meter, bill);
        if (c.readings)
            db.addReadings(meter, cycle, date("2021/05/01"), date("2021/05/31"), [](const QDate&, int) {
                return FixtureReading{QStringLiteral("PEAK"), 0.5};
            });
        TfrmReadCycle* w = openWindow(db.path());
        click(child(root(), 0));
        // A meter without retailer or network leaves both lists without a choice.
        EXPECT_EQ(w->cb_Retailer_Name->currentIndex(), -1);
        EXPECT_EQ(w->cb_Network_Name->currentIndex(), -1);
        getRecord(0, cycle);
        EXPECT_EQ(edit("docRef")->text(), QStringLiteral("B-1"));
        EXPECT_TRUE(w->RecordLoaded);
        EXPECT_TRUE(w->bnEdit->isEnabled());
        EXPECT_FALSE(w->bnGraph->isEnabled());
        EXPECT_FALSE(w->bnPrint->isEnabled());
        EXPECT_TRUE(w->figure(QStringLiteral("total"))->text().isEmpty());
        EXPECT_TRUE(w->figure(QStringLiteral("cycleTotalKwh"))->text().isEmpty());
        EXPECT_TRUE(w->chart->series().isEmpty());
        EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    }
}
