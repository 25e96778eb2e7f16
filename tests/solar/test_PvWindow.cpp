// The PV details window and the average rate calculator on real controls, offscreen, against a
// real solar exposure database reached through the driver manager and the SQLite ODBC driver:
// their controls and entry order, the worked examples typed as a person types them, the rate set
// handed from the calculator and stored with the right installation, editing, cancelling,
// deleting, refusals, and the window's opening through the main window.
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelFormsAgent.h"
#include "shell/TfrmMain.h"
#include "solar/TfrmAveRateCalc.h"
#include "solar/TfrmPv.h"
#include "tests/solar/SolarFixture.h"
#include "tests/support/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace ShellTest;

namespace {

bool ShowActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

QWidget* Focused() {
    return QApplication::focusWidget();
}

// Types text into the focused field and presses Enter there.
void Type(const QString& text, Qt::Key key = Qt::Key_Return) {
    QWidget* target = Focused();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
    QTest::keyClick(target, key);
}

// Runs act on the calculator once the window has opened it modally (act must close it).
void WhenCalculatorOpens(std::function<void(TfrmAveRateCalc&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* calculator = qobject_cast<TfrmAveRateCalc*>(QApplication::activeModalWidget());
        if (!calculator)
            return;
        timer->stop();
        timer->deleteLater();
        // The first field takes the focus once the window is active.
        EXPECT_TRUE(QTest::qWaitFor(
            [calculator] { return Focused() == calculator->Edit(QStringLiteral("p1")); }, 2000));
        act(*calculator);
        if (calculator->isVisible()) {
            ADD_FAILURE() << "the calculator was left open";
            calculator->reject();
        }
    });
    timer->start();
}

class PvWindowTest : public SolarDatabaseTest {
protected:
    TfrmPv* openWindow() {
        window = std::make_unique<TfrmPv>();
        TfrmPv* w = window.get();
        w->db.setDSNLessConnection(true);
        w->db.setConnectionString(db.ConnectionString());
        w->db.setConnected(true);
        w->FieldHintsShown = [] { return false; };
        w->Load();
        return w;
    }
    static void pick(TfrmPv& w, const QString& identity) {
        const int index = w.cb_Identity->findText(identity);
        ASSERT_GE(index, 0) << identity.toStdString();
        w.cb_Identity->setCurrentIndex(index);
        emit w.cb_Identity->activated(index);
    }
    static bool browsing(const TfrmPv& w) {
        return w.bnAdd->isEnabled() && !w.bnSave->isEnabled() && !w.bnCancel->isEnabled() &&
               !w.p->isEnabled() && w.cb_Identity->isEnabled();
    }
    static bool editing(const TfrmPv& w) {
        return !w.bnAdd->isEnabled() && w.bnSave->isEnabled() && w.bnCancel->isEnabled() &&
               w.p->isEnabled() && !w.cb_Identity->isEnabled();
    }
    QString pvText(const char* expression, qint64 id) {
        return VariantText(db.ValueParams(
            QStringLiteral("SELECT %1 FROM pv WHERE id = ?").arg(QLatin1String(expression)), {id}));
    }

    MessageLog log;
    std::unique_ptr<TfrmPv> window;
};

TEST_F(PvWindowTest, FieldsCarryTheirColumnLabelHintAndEntryOrder) {
    TfrmPv* w = openWindow();
    struct Field {
        TKorvelEdit* edit;
        const char* name;
        const char* column;
        int order;
        bool computed;
        bool decimalOnly;
        const char* label;
        const char* hint;
    };
    const Field fields[] = {
        {w->te_Identity, "te_Identity", "identity", 1, false, false, "PV Name",
         "A name to identify your PV installation"},
        {w->te_Cost, "te_Cost", "cost", 2, false, true, "Cost $", "The total cost of your PV installation"},
        {w->te_NoPanels, "te_NoPanels", "noPanels", 3, false, true, "No. Panels",
         "The number of panels in your PV installation"},
        {w->te_PanelKwh, "te_PanelKwh", "panelKwh", 4, false, true, "Watts", "The kW rating of each panel"},
        {w->te_HoursPerDay, "te_HoursPerDay", "hoursPerDay", 5, false, true, "Hrs per Day", ""},
        {w->te_TotalKwhCapacity, "te_TotalKwhCapacity", "totalKwhCapacity", 6, true, true,
         "Toal Capacity (kWh)", ""},
        {w->te_DailyEstKwh, "te_DailyEstKwh", "dailyEstKwh", 7, true, false,
         "Estimated Daily Generation (kWh's)", ""},
        {w->te_FitRateKwh, "te_FitRateKwh", "fitRateKwh", 8, false, true, "FIT Rate",
         "Feed In Tariff (what you are paid) for calculating ROI"},
        {w->te_StandardRateKwh, "te_StandardRateKwh", "standardRateKwh", 9, true, true,
         "Average Standard Rate per kWh", ""},
        {w->te_MeterCharge, "te_MeterCharge", "meterCharge", 10, false, false, "Daily meter charge", ""},
        {w->te_GstRate, "te_GstRate", "gstRate", 11, false, false, "Applicable GST rate", ""},
        {w->te_EstDailyUse, "te_EstDailyUse", "estDailyUse", 12, false, false,
         "Your estimated daily usage of generated power", ""},
        {w->te_AdjustedForExport, "te_AdjustedForExport", "adjustedForExport", 13, true, false,
         "Estimated NETT daily Export", ""},
        {w->te_YearlyImportHrs, "te_YearlyImportHrs", "yearlyImportHrs", 14, true, true,
         "Your estimated yearly import from grid", ""},
        {w->te_EstDailyImport, "te_EstDailyImport", "estDailyImport", 15, true, true,
         "Your estimated daily import from grid", ""},
        {w->te_YearlyGeneratedHrs, "te_YearlyGeneratedHrs", "yearlyGeneratedHrs", 16, true, true,
         "Estimated yearly export (daily avge * days in year)", ""},
        {w->te_RoiYears, "te_RoiYears", "roiYears", 17, true, true, "Estimated ROI period",
         "Estimated ROI in Years, Months"},
    };
    QList<QWidget*> entryOrder;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.edit->objectName(), QLatin1String(f.name));
        EXPECT_EQ(f.edit->FieldName(), QLatin1String(f.column));
        EXPECT_EQ(f.edit->Order(), f.order);
        EXPECT_EQ(f.edit->Protected(), f.computed);
        EXPECT_EQ(f.edit->isReadOnly(), f.computed);
        EXPECT_EQ(f.edit->DecimalNumbersOnly(), f.decimalOnly);
        ASSERT_NE(f.edit->Label(), nullptr);
        EXPECT_EQ(f.edit->Label()->text(), QLatin1String(f.label));
        EXPECT_EQ(f.edit->Hint(), QLatin1String(f.hint));
        if (f.computed)
            EXPECT_EQ(f.edit->TextColor(), QColor(Qt::white));
        else
            entryOrder << f.edit;
    }
    // Bound to the real table's columns; the computed fields are skipped by Enter.
    ASSERT_EQ(w->agent->FocusFields.size(), size_t(entryOrder.size()));
    for (int i = 0; i < entryOrder.size(); ++i)
        EXPECT_EQ(w->agent->FocusFields[size_t(i)]->Binding->Control, entryOrder[i]) << i;

    const struct {
        QToolButton* button;
        const char* name;
        const char* hint;
    } buttons[] = {
        {w->bnAdd, "bnAdd", "Add a New read cycle"},
        {w->bnEdit, "bnEdit", "Modify the  current read cycle record."},
        {w->bnSave, "bnSave", "Save record to database."},
        {w->bnDelete, "bnDelete", "Delete current read cycle record and ALL meter readings from cycle."},
        {w->bnCancel, "bnCancel", "Cancel current operation."},
        {w->bnExit, "bnExit", "Exit."},
        {w->bnSolarEx, "bnSolarEx", "Show meter location in google maps."},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->objectName(), QLatin1String(b.name));
        EXPECT_EQ(b.button->toolTip(), QLatin1String(b.hint));
    }
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmix - PV Details"));
    EXPECT_EQ(w->cb_Identity->Order(), -1);
    EXPECT_TRUE(browsing(*w));
    EXPECT_FALSE(w->bnEdit->isEnabled()) << "nothing to edit in an empty database";
}

// A new user types the worked example: 16 panels of 250 W, 5 hours a day, a feed-in tariff of
// 0.44 with a bill averaging 0.20 a kWh, a daily use of 8 and a cost of 5000.
TEST_F(PvWindowTest, TheWorkedExampleTypedInGivesItsReturnOnInvestment) {
    TfrmPv* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    w->bnAdd->click();
    ASSERT_TRUE(editing(*w));
    ASSERT_EQ(Focused(), w->te_Identity);
    EXPECT_EQ(w->te_GstRate->text(), QStringLiteral("10"));

    Type(QStringLiteral("Roof"));
    Type(QStringLiteral("5000"));
    Type(QStringLiteral("16"));
    Type(QStringLiteral("250"));
    EXPECT_EQ(w->te_TotalKwhCapacity->text(), QStringLiteral("4.00"));
    ASSERT_EQ(Focused(), w->te_HoursPerDay);
    Type(QStringLiteral("5"), Qt::Key_Tab);
    EXPECT_EQ(w->te_DailyEstKwh->text(), QStringLiteral("20.00"));
    ASSERT_EQ(Focused(), w->te_FitRateKwh);

    // Leaving the feed-in tariff opens the calculator: 400 kWh of peak at 0.20 over 91 days.
    bool calculatorSeen = false;
    WhenCalculatorOpens([&](TfrmAveRateCalc& c) {
        calculatorSeen = true;
        EXPECT_EQ(c.agent->Data, QStringLiteral("-1")) << "an installation not saved yet";
        EXPECT_EQ(c.Edit(QStringLiteral("p1"))->text(), QStringLiteral("0")) << "a new rate set starts at 0";
        Type(QStringLiteral("400"));
        for (int i = 0; i < 3; ++i)
            Type(QString());
        EXPECT_EQ(c.te_P5->text(), QStringLiteral("400.000"));
        EXPECT_EQ(c.Edit(QStringLiteral("ap1"))->text(), QStringLiteral("100.000"));
        ASSERT_EQ(Focused(), c.Edit(QStringLiteral("k1")));
        Type(QStringLiteral("0.20"));
        for (int i = 0; i < 3; ++i)
            Type(QString());
        EXPECT_EQ(c.te_AvRate->text(), QStringLiteral("0.2"));
        ASSERT_EQ(Focused(), c.te_Days);
        Type(QStringLiteral("91"));
        ASSERT_EQ(Focused(), c.bnDone);
        QTest::keyClick(c.bnDone, Qt::Key_Return);
    });
    Type(QStringLiteral("0.44"));
    ASSERT_TRUE(calculatorSeen);
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0.2"));
    EXPECT_EQ(w->te_EstDailyImport->text(), QStringLiteral("4.40"));     // 400 / 91
    EXPECT_EQ(w->te_YearlyImportHrs->text(), QStringLiteral("1604.40")); // 400 / 91 * 365
    // Back in the window once the calculator has closed, on the next field.
    ASSERT_TRUE(QTest::qWaitFor([w] { return Focused() == w->te_MeterCharge; }, 2000));
    Type(QStringLiteral("1.1"));
    Type(QString()); // the GST rate stays 10
    ASSERT_EQ(Focused(), w->te_EstDailyUse);
    Type(QStringLiteral("8"));
    EXPECT_EQ(w->te_AdjustedForExport->text(), QStringLiteral("12.00"));
    EXPECT_EQ(w->te_RoiYears->text(), QStringLiteral("1.99")); // 5000 / (12 x 365 x 0.44 + 8 x 365 x 0.20)
    ASSERT_EQ(Focused(), w->bnSave);
    QTest::keyClick(w->bnSave, Qt::Key_Return);

    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    EXPECT_TRUE(browsing(*w));
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv")), 1);
    const qint64 id = db.ValueParams(QStringLiteral("SELECT id FROM pv")).toLongLong();
    EXPECT_EQ(
        pvText(
            "identity || '|' || cost || '|' || noPanels || '|' || panelKwh || '|' || hoursPerDay || '|' || "
            "totalKwhCapacity || '|' || dailyEstKwh || '|' || fitRateKwh || '|' || standardRateKwh",
            id),
        QStringLiteral("Roof|5000.0|16|250.0|5.0|4.0|20.0|0.44|0.2"));
    EXPECT_EQ(
        pvText("meterCharge || '|' || gstRate || '|' || estDailyUse || '|' || adjustedForExport || '|' || "
               "roiYears || '|' || estDailyImport || '|' || yearlyImportHrs",
               id),
        QStringLiteral("1.1|10.0|8.0|12.0|1.99|4.4|1604.4"));
    // The calculator's rate set is stored with the new installation.
    const auto rates =
        TOdbcSession(db).rows(QStringLiteral("SELECT pvId, p1, k1, p5, days, avRate FROM rates"), {});
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0][0].toLongLong(), id);
    EXPECT_DOUBLE_EQ(rates[0][1].toDouble(), 400);
    EXPECT_DOUBLE_EQ(rates[0][2].toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(rates[0][3].toDouble(), 400);
    EXPECT_EQ(rates[0][4].toInt(), 91);
    EXPECT_NEAR(rates[0][5].toDouble(), 0.2, 1e-7);
    // Shown again from the database as stored.
    EXPECT_EQ(w->cb_Identity->currentText(), QStringLiteral("Roof"));
    EXPECT_EQ(w->te_Cost->text(), QStringLiteral("5,000.00"));
    EXPECT_EQ(w->te_RoiYears->text(), QStringLiteral("1.99"));
    EXPECT_FALSE(w->KeptRates().has_value());
}

// The calculator's own worked example: 300 kWh of peak at 0.25 and 200 of off peak at 0.10 over 90
// days; then a rate change adds 100 kWh of peak at 0.35.
TEST_F(PvWindowTest, TheCalculatorAveragesItsRateSetsAndHandsTheFiguresOver) {
    TfrmPv* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    w->bnAdd->click();
    w->te_FitRateKwh->setFocus();
    WhenCalculatorOpens([&](TfrmAveRateCalc& c) {
        EXPECT_EQ(c.windowTitle(), QStringLiteral("Ohmix - Average Rate Calculator"));
        EXPECT_FALSE(c.ch_RateChange->isChecked());
        EXPECT_FALSE(c.Edit(QStringLiteral("p1R1"))->isEnabled()) << "no rate change: its rows take no entry";
        EXPECT_TRUE(c.Edit(QStringLiteral("k5"))->isHidden());
        EXPECT_TRUE(c.Edit(QStringLiteral("ak1"))->isHidden());
        EXPECT_TRUE(c.te_AvRate->isReadOnly());
        // Field order, and the column position of the real rates table each edit is bound to.
        const struct {
            const char* field;
            int order;
            int column;
        } fields[] = {{"p1", 1, 3},    {"p1R1", 2, 7},    {"p4R1", 8, 10},   {"p5", 9, 11},
                      {"ap1", 10, 12}, {"ap4R1", 17, 19}, {"k1", 18, 21},    {"k4R1", 25, 28},
                      {"k5", 26, 29},  {"ak1", 27, 30},   {"ak4R1", 34, 37}, {"avRate", 35, 39},
                      {"days", 36, 40}};
        for (const auto& f : fields) {
            TKorvelEdit* e = c.Edit(QLatin1String(f.field));
            ASSERT_NE(e, nullptr) << f.field;
            EXPECT_EQ(e->Order(), f.order) << f.field;
            EXPECT_EQ(e->DbOrdinal(), f.column) << f.field;
            EXPECT_EQ(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight) << f.field;
        }
        for (const char* text : {"300", "200", "0", "0"})
            Type(QLatin1String(text));
        EXPECT_EQ(c.te_P5->text(), QStringLiteral("500.000"));
        EXPECT_EQ(c.Edit(QStringLiteral("ap1"))->text(), QStringLiteral("60.000"));
        EXPECT_EQ(c.Edit(QStringLiteral("ap2"))->text(), QStringLiteral("40.000"));
        for (const char* text : {"0.25", "0.10", "0", "0", "90"})
            Type(QLatin1String(text));
        EXPECT_EQ(c.te_AvRate->text(), QStringLiteral("0.19")); // (75 + 20) / 500
        EXPECT_EQ(Focused(), c.bnDone);

        // With a rate change the rows after it are entered in turn and count in the totals.
        c.ch_RateChange->click();
        EXPECT_TRUE(c.Edit(QStringLiteral("p1R1"))->isEnabled());
        ASSERT_EQ(Focused(), c.Edit(QStringLiteral("p1")));
        const QStringList order = {"p1",   "p1R1", "p2",   "p2R1", "p3",   "p3R1", "p4",   "p4R1", "k1",
                                   "k1R1", "k2",   "k2R1", "k3",   "k3R1", "k4",   "k4R1", "days"};
        for (const QString& field : order) {
            ASSERT_EQ(Focused(), c.Edit(field)) << field.toStdString();
            Type(field == QLatin1String("p1R1")   ? QStringLiteral("100")
                 : field == QLatin1String("k1R1") ? QStringLiteral("0.35")
                                                  : QString());
        }
        EXPECT_EQ(c.Edit(QStringLiteral("p1"))->text(), QStringLiteral("300")) << "Enter keeps what is shown";
        EXPECT_EQ(c.te_P5->text(), QStringLiteral("600.000"));
        EXPECT_EQ(c.Edit(QStringLiteral("ap1R1"))->text(), QStringLiteral("16.667"));
        EXPECT_EQ(c.te_AvRate->text(), QStringLiteral("0.2166667")); // (75 + 20 + 35) / 600

        // Unticked again, the rows after the change no longer count, whatever they show.
        c.ch_RateChange->click();
        c.bnDone->click();
    });
    w->te_FitRateKwh->setText(QStringLiteral("0.44"));
    QTest::keyClick(w->te_FitRateKwh, Qt::Key_Tab);
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0.19"));
    EXPECT_EQ(w->te_EstDailyImport->text(), QStringLiteral("5.56"));
    EXPECT_EQ(w->te_YearlyImportHrs->text(), QStringLiteral("2027.78"));
    ASSERT_TRUE(w->KeptRates().has_value());
    EXPECT_FALSE(w->KeptRates()->hasRateChange);
    EXPECT_DOUBLE_EQ(w->KeptRates()->kwh[0], 300);
    EXPECT_EQ(w->KeptRates()->days, 90);
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

// With nothing entered the formulas divide by zero: the window hands on zeros, never a
// non-number, and closing the calculator without Done hands on nothing.
TEST_F(PvWindowTest, ZeroTotalsHandOnZerosAndClosingWithoutDoneHandsOnNothing) {
    TfrmPv* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    w->bnAdd->click();
    w->te_StandardRateKwh->setText(QStringLiteral("0.3"));
    WhenCalculatorOpens([](TfrmAveRateCalc& c) { c.reject(); });
    w->te_FitRateKwh->setText(QStringLiteral("0.44"));
    QTest::keyClick(w->te_FitRateKwh, Qt::Key_Return);
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0.3"));
    EXPECT_FALSE(w->KeptRates().has_value());

    WhenCalculatorOpens([](TfrmAveRateCalc& c) { c.bnDone->click(); });
    QTest::keyClick(w->te_FitRateKwh, Qt::Key_Return);
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0"));
    EXPECT_EQ(w->te_EstDailyImport->text(), QStringLiteral("0.00"));
    EXPECT_EQ(w->te_YearlyImportHrs->text(), QStringLiteral("0.00"));

    w->te_Identity->setText(QStringLiteral("Shed"));
    w->bnSave->click();
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE avRate = 0 AND typeof(avRate) = 'real' AND "
                             "p5 = 0 AND typeof(ap1) = 'real'")),
        1);
}

// The calculator opened while editing shows the installation's stored rates, and what Done hands
// on is stored with that installation, also when it is not the newest.
TEST_F(PvWindowTest, RatesEditedForAnOlderInstallationAreStoredWithIt) {
    const qint64 older = addInstallation(QStringLiteral("Older"));
    const qint64 newest = addInstallation(QStringLiteral("Newest"));
    RateCalculator::RateSet stored;
    stored.kwh = {300, 200, 0, 0};
    stored.rate = {0.25, 0.10, 0, 0};
    stored.kwhAfterChange = {100, 0, 0, 0};
    stored.rateAfterChange = {0.35, 0, 0, 0};
    stored.hasRateChange = true;
    stored.days = 90;
    ASSERT_TRUE(RateCalculator::SaveRateSet(db, older, stored).ok());

    TfrmPv* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    pick(*w, QStringLiteral("Older"));
    w->bnEdit->click();
    ASSERT_TRUE(editing(*w));
    WhenCalculatorOpens([&](TfrmAveRateCalc& c) {
        EXPECT_EQ(c.agent->Data, QString::number(older));
        EXPECT_EQ(c.agent->EditMode, 1);
        EXPECT_TRUE(c.ch_RateChange->isChecked());
        EXPECT_EQ(c.Edit(QStringLiteral("p1"))->text(), QStringLiteral("300"));
        EXPECT_EQ(c.Edit(QStringLiteral("p1R1"))->text(), QStringLiteral("100"));
        EXPECT_EQ(c.Edit(QStringLiteral("k1R1"))->text(), QStringLiteral("0.35"));
        EXPECT_EQ(c.te_Days->text(), QStringLiteral("90"));
        EXPECT_EQ(c.te_P5->text(), QStringLiteral("600.000"));
        EXPECT_EQ(c.te_AvRate->text(), QStringLiteral("0.2166667"));
        // Done without leaving the last field still hands on what is shown.
        QTest::keyClicks(c.Edit(QStringLiteral("p1")), QStringLiteral("450"));
        c.bnDone->click();
    });
    QTest::keyClick(w->te_FitRateKwh, Qt::Key_Return);
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0.2233333")); // (112.5 + 20 + 35) / 750
    EXPECT_EQ(w->te_EstDailyImport->text(), QStringLiteral("8.33"));
    w->bnSave->click();

    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {newest}), 0);
    EXPECT_DOUBLE_EQ(
        db.ValueParams(QStringLiteral("SELECT p1 FROM rates WHERE pvId = ?"), {older}).toDouble(), 450);
    EXPECT_EQ(pvText("standardRateKwh", older), QStringLiteral("0.2233333"));
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0.2233333"))
        << "rates keep their digits when shown";

    // The next save of another installation does not take this rate set.
    pick(*w, QStringLiteral("Newest"));
    w->bnEdit->click();
    w->bnSave->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {newest}), 0);
}

// An edit saves back what is shown: a tariff or charge with more than two decimals keeps them,
// and typed text goes in as typed.
TEST_F(PvWindowTest, EditingKeepsStoredDigitsAndStoresTypedTextAsTyped) {
    const qint64 id = addInstallation(QStringLiteral("Roof"), 12345.5, 0.071, 0.2563, 1.0538);
    addInstallation(QStringLiteral("Shed"));
    TfrmPv* w = openWindow();
    ASSERT_EQ(w->cb_Identity->currentText(), QStringLiteral("Roof")) << "the first by name is shown";
    EXPECT_EQ(w->te_Cost->text(), QStringLiteral("12,345.50"));
    EXPECT_EQ(w->te_FitRateKwh->text(), QStringLiteral("0.071"));
    EXPECT_EQ(w->te_StandardRateKwh->text(), QStringLiteral("0.2563"));
    EXPECT_EQ(w->te_MeterCharge->text(), QStringLiteral("1.0538"));

    w->bnEdit->click();
    const QString name = QStringLiteral("O'Brien's roof'); DROP TABLE pv; --");
    w->te_Identity->setText(name);
    w->bnSave->click();
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    EXPECT_EQ(pvText("identity", id), name);
    EXPECT_EQ(pvText("cost || '|' || fitRateKwh || '|' || standardRateKwh || '|' || meterCharge", id),
              QStringLiteral("12345.5|0.071|0.2563|1.0538"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv")), 2);
    EXPECT_EQ(w->cb_Identity->currentText(), name);
}

TEST_F(PvWindowTest, AFigureThatIsNoNumberIsNamedAndStopsTheComputation) {
    TfrmPv* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    w->bnAdd->click();
    w->te_DailyEstKwh->setText(QStringLiteral("20.00"));
    w->te_EstDailyUse->setText(QStringLiteral("8 kWh"));
    w->te_EstDailyUse->setFocus();
    QTest::keyClick(w->te_EstDailyUse, Qt::Key_Return);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral("Sorry, the value for [ Your estimated daily usage of generated "
                             "power ] must be a number: \"8 kWh\""));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Invalid number in Field."));
    EXPECT_EQ(Focused(), w->te_EstDailyUse) << "the focus stays on the field to mend";
    EXPECT_TRUE(w->te_AdjustedForExport->text().isEmpty());
    EXPECT_TRUE(w->te_RoiYears->text().isEmpty());

    // A save with such a value is refused and stores nothing.
    w->te_Identity->setText(QStringLiteral("Roof"));
    w->te_MeterCharge->setText(QStringLiteral("abc"));
    w->bnSave->click();
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[1].caption, QStringLiteral("Invalid number in Field."));
    EXPECT_TRUE(editing(*w));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv")), 0);
}

TEST_F(PvWindowTest, ASaveTheDatabaseRefusesIsReportedKeepsTheRecordOpenAndStoresNoRates) {
    TfrmPv* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral(
            "CREATE TRIGGER no_new_pv BEFORE INSERT ON pv BEGIN SELECT RAISE(ABORT, 'no new pv'); END"),
        false));
    w->bnAdd->click();
    w->te_Identity->setText(QStringLiteral("Roof"));
    WhenCalculatorOpens([](TfrmAveRateCalc& c) {
        QTest::keyClicks(c.Edit(QStringLiteral("p1")), QStringLiteral("100"));
        c.bnDone->click();
    });
    w->te_FitRateKwh->setText(QStringLiteral("0.44"));
    QTest::keyClick(w->te_FitRateKwh, Qt::Key_Return);
    w->bnSave->click();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(log.messages[0].text.contains(QLatin1String("no new pv")));
    EXPECT_TRUE(editing(*w));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates")), 0);
    EXPECT_TRUE(w->KeptRates().has_value()) << "kept for the save that succeeds";

    // An empty name is refused before anything is written.
    w->te_Identity->clear();
    w->bnSave->click();
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[1].text, QStringLiteral("This field cannot be empty."));
}

TEST_F(PvWindowTest, CancelAsksAndOnYesShowsTheStoredInstallationAndDropsTheRates) {
    addInstallation(QStringLiteral("Roof"));
    TfrmPv* w = openWindow();
    w->bnEdit->click();
    w->te_Identity->setText(QStringLiteral("typed, never saved"));
    WhenCalculatorOpens([](TfrmAveRateCalc& c) { c.bnDone->click(); });
    QTest::keyClick(w->te_FitRateKwh, Qt::Key_Return);
    ASSERT_TRUE(w->KeptRates().has_value());

    log.answers = {false};
    w->bnCancel->click();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text, QStringLiteral("Are you sure you want to cancel the operation Y/N "));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Cancel"));
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(editing(*w));

    log.answers = {true};
    w->bnCancel->click();
    EXPECT_TRUE(browsing(*w));
    EXPECT_EQ(w->te_Identity->text(), QStringLiteral("Roof"));
    EXPECT_FALSE(w->KeptRates().has_value());
    w->bnEdit->click();
    w->bnSave->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates")), 0);
}

TEST_F(PvWindowTest, DeleteAsksThenRemovesTheInstallationWithItsRowsOnly) {
    const qint64 gone = addInstallation(QStringLiteral("Garage"));
    const qint64 kept = addInstallation(QStringLiteral("Roof"));
    for (qint64 id : {gone, gone, kept})
        ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO pvData(pvId, kwh) VALUES(?, 1)"), {id}));
    for (qint64 id : {gone, kept})
        ASSERT_TRUE(RateCalculator::SaveRateSet(db, id, RateCalculator::RateSet{}).ok());

    TfrmPv* w = openWindow();
    ASSERT_EQ(w->cb_Identity->currentText(), QStringLiteral("Garage"));
    log.answers = {false};
    w->bnDelete->click();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text,
              QStringLiteral(
                  "By deleting this record, ALL readings relating to Meter, NMI Number:[ Garage] will aslo "
                  "be deleted.\r\n\r\nAre you absolutely sure this is what you want to do? Y/N \r\n"));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("WARNING! Delete record."));
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv")), 2) << "No deletes nothing";

    log.answers = {true};
    w->bnDelete->click();
    EXPECT_TRUE(log.messages.empty());
    for (const char* table : {"pvData", "rates"})
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pvId = ?").arg(QLatin1String(table)), {gone}),
            0)
            << table;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pv WHERE id = ?"), {gone}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pvData WHERE pvId = ?"), {kept}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {kept}), 1);
    EXPECT_EQ(w->cb_Identity->count(), 1);
    EXPECT_EQ(w->cb_Identity->currentIndex(), -1);
    EXPECT_TRUE(w->te_Identity->text().isEmpty());
    EXPECT_FALSE(w->bnEdit->isEnabled());
    EXPECT_FALSE(w->bnDelete->isEnabled());
}

// Through the main window: Solar, "PV Details" opens one window by title on the solar exposure
// data source, which start-up registered; Exit closes it.
class PvWindowFromMainTest : public ::testing::Test {
protected:
    void SetUp() override { resetStores(); }
    void TearDown() override { resetStores(); }
    MessageLog log;
};

TEST_F(PvWindowFromMainTest, PvDetailsOpensOneWindowByTitleOnTheSolarExposureDatabase) {
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    QAction* item = main.findChild<QAction*>(QStringLiteral("PVDetails1"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    item->trigger();
    const QList<TfrmPv*> windows = main.findChildren<TfrmPv*>();
    ASSERT_EQ(windows.size(), 1);
    QPointer<TfrmPv> w = windows[0];
    EXPECT_EQ(main.formsAgent()->IndexOf(QStringLiteral("Ohmix - PV Details")), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmix - PV Details"));
    EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), w.data());
    EXPECT_EQ(w->agent->FocusFields.size(), 9u) << "bound to the pv table of the solar exposure database";

    w->bnAdd->click();
    w->te_Identity->setText(QStringLiteral("Roof"));
    w->bnSave->click();
    TKorvelODBConnect solar;
    solar.setDSNLessConnection(true);
    solar.setConnectionString(TestHome::sqliteConnectionString(main.folders().solarExposureDatabaseFile));
    solar.setConnected(true);
    EXPECT_EQ(solar.ValueParams(QStringLiteral("SELECT identity FROM pv")).toString(),
              QStringLiteral("Roof"));

    w->bnExit->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    EXPECT_EQ(main.formsAgent()->FormsCount(), 0);
    item->trigger();
    ASSERT_EQ(main.findChildren<TfrmPv*>().size(), 1) << "a closed window is opened anew";
    EXPECT_EQ(main.findChildren<TfrmPv*>()[0]->cb_Identity->currentText(), QStringLiteral("Roof"));
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(PvWindowFromMainTest, SolarExposureButtonRunsTheMainWindowsSolarExposureCommand) {
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    main.findChild<QAction*>(QStringLiteral("PVDetails1"))->trigger();
    TfrmPv* w = main.findChild<TfrmPv*>();
    ASSERT_NE(w, nullptr);
    QAction* solarExposure = main.findChild<QAction*>(QStringLiteral("mnuSolarEx"));
    ASSERT_NE(solarExposure, nullptr);
    int runs = 0;
    QObject::connect(solarExposure, &QAction::triggered, [&runs] { ++runs; });
    solarExposure->setEnabled(true);
    w->bnSolarEx->click();
    EXPECT_EQ(runs, 1);
    solarExposure->setEnabled(false);
    w->bnSolarEx->click();
    EXPECT_EQ(runs, 1) << "a disabled command is not run";
}

} // namespace
