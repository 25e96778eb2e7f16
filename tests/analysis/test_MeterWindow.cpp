// The meter details window on real controls, offscreen, against a real meter database reached
// through the driver manager and the SQLite ODBC driver: its controls and entry order, the
// defaults of a new meter, adding, editing, cancelling and deleting with everything that hangs on
// a meter, the map search, and its opening through the main window.
#include "analysis/MeterDetails.h"
#include "analysis/TfrmMeter.h"
#include "analysis/TfrmReadCycle.h"
#include "charts/TfrmGraphs.h"
#include "core/Schema.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelFormsAgent.h"
#include "framework/TKorvelTreeView.h"
#include "shell/TfrmMain.h"
#include "solar/TfrmSolarExposure.h"
#include "tests/support/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Shows a window and makes it the active one, so that focus and key presses act as for a person.
bool ShowActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

void PressKey(Qt::Key key) {
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key);
}

class MeterWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        connectText = TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("meter")));
        TOdbcSession s;
        ASSERT_TRUE(s.open(connectText)) << s.lastError().toStdString();
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
    }

    void exec(const QString& sql, const QVariantList& params = {}) {
        TOdbcSession s;
        ASSERT_TRUE(s.open(connectText));
        ASSERT_TRUE(s.exec(sql, params)) << sql.toStdString() << ": " << s.lastError().toStdString();
    }
    QVariant value(const QString& sql, const QVariantList& params = {}) {
        TOdbcSession s;
        EXPECT_TRUE(s.open(connectText));
        return s.value(sql, params);
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) {
        return value(sql, params).toLongLong();
    }

    qint64 addMeter(const QString& nmi, const QString& address, const QString& extraColumns = QString(),
                    const QString& extraValues = QString()) {
        exec(
            QStringLiteral("INSERT INTO meter(nmi, address%1) VALUES(?, ?%2)").arg(extraColumns, extraValues),
            {nmi, address});
        return value(QStringLiteral("SELECT MAX(id) FROM meter")).toLongLong();
    }
    // A read cycle of the meter with two readings.
    qint64 addCycle(qint64 meterId, const QString& from, const QString& to) {
        exec(
            QStringLiteral("INSERT INTO readCycle(nmiId, dateFrom, dateTo, recsImported) VALUES(?, ?, ?, 2)"),
            {meterId, from, to});
        const qint64 cycle = value(QStringLiteral("SELECT MAX(id) FROM readCycle")).toLongLong();
        for (const char* time : {"00:30", "01:00"})
            exec(
                QStringLiteral("INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh, periodType) "
                               "VALUES(?, ?, ?, ?, 0.25, 'OFFPEAK')"),
                {meterId, cycle, from, QString::fromLatin1(time)});
        return cycle;
    }

    // The window as the main window sets it up, on this test's database.
    TfrmMeter* openWindow() {
        auto* w = new TfrmMeter;
        window.reset(w);
        w->db.setDSNLessConnection(true);
        w->db.setConnectionString(connectText);
        w->db.setConnected(true);
        w->MainAgent = &mainAgent;
        w->FieldHintsShown = [this] { return hintsShown; };
        w->Initialise();
        return w;
    }
    static QStringList listItems(const QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    static void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
    }
    static void pick(TfrmMeter& w, const QString& nmi) {
        choose(w.cb_NmiNumbers, nmi);
        emit w.cb_NmiNumbers->activated(w.cb_NmiNumbers->currentIndex());
    }
    bool browsing(const TfrmMeter& w) {
        return w.bnAdd->isEnabled() && !w.bnSave->isEnabled() && !w.bnCancel->isEnabled() &&
               !w.pnl->isEnabled() && w.cb_NmiNumbers->isEnabled();
    }
    bool editing(const TfrmMeter& w) {
        return !w.bnAdd->isEnabled() && !w.bnEdit->isEnabled() && !w.bnDelete->isEnabled() &&
               w.bnSave->isEnabled() && w.bnCancel->isEnabled() && w.pnl->isEnabled() &&
               !w.cb_NmiNumbers->isEnabled();
    }

    QString connectText;
    TKorvelAgent mainAgent;
    bool hintsShown = true;
    MessageLog log;
    std::unique_ptr<TfrmMeter> window;
};

} // namespace

TEST_F(MeterWindowTest, FieldsCarryTheirColumnLabelHintAndEntryOrder) {
    TfrmMeter* w = openWindow();
    struct Field {
        const char* name;
        const char* column;
        const char* label; // caption label, or the check box's own text
        const char* hint;
    };
    const Field fields[] = {
        {"te_Nmi", "nmi", "NMI Number", "Enter the NMI meter numbershown on bill."},
        {"te_Address", "address", "Location", "Enter the address where the meter is located"},
        {"cb_PeakStart", "peakStart", "Peak Starts:", "Enter the peak start time applicable to your tariff"},
        {"cb_PeakEnd", "peakEnd", "Ends:", "Enter the peak end applicable to your tariff"},
        {"te_Tarrif", "tarrif", "Tarrif", "Enter the tariff code."},
        {"ch_TariffIncGst", "tariffIncGst", "Tariff Exclusive of GST", "Tariff rate exclusive of any GST."},
        {"te_GstRate", "gstRate", "GST Rate", "The percentage rate GST is calculated at."},
        {"ch_MeterIncGst", "meterIncGst", "Meter Exclusive of GST",
         "Does meter charge on your bill include GST."},
        {"cb_DecimalPlaces", "DecimalPlaces", "Precision",
         "Number of decimal places for the rates shown on your bill."},
        {"cb_BillDecimalPlaces", "BillDecimalPlaces", "Bill Precision",
         "The number of decimal places to show on reports."},
        {"ch_DualRate", "dualRate", "Dual Rate",
         "Indicate that you have a duale rate meter where you are charged for the first x number of kWh'  @ "
         "the first "
         "rate and the balance @ the second rate."},
        {"ch_IncPeak", "incPeak", "Peak", "Is peak specified in your tariff."},
        {"ch_IncShoulder", "incShoulder", "Shoulder", "Is shoulder specified in your tariff."},
        {"ch_IncOffPeak", "incOffPeak", "Off Peak", "Isoff  peak specified in your tariff."},
        {"ch_IncControlledLoad", "incControlledLoad", "Controlled Load",
         "Is controlled load (dedicated circuit) specified in your tariff."},
        {"ch_PeakControlledLoadRate", "peakControlledLoadRate",
         "Controlled load in peak /shoulder times @ controlled load rate.",
         "Is controlled load charged at the same rate as off peak."},
        {"ch_ExcludeLastDay", "excludeLastDay", "Do not import data for the last day of read cycle",
         "Last day of NEM12 meter data will not be imported (default) last day is normally carried forward "
         "into the "
         "next read cycle."},
        {"ch_SolarGeneration", "solarGeneration", "Solar", "Do you have Solar Generation."},
        {"ch_PremiumFeedIn", "premiumFeedIn", "Premium feed in tariff.",
         "Are you on premium feed in tariff  (PFIT default)  otherwise SFIT."},
    };
    // Every field is bound to its column of the real table: the entry order holds all 19, in order.
    ASSERT_EQ(w->agent->FocusFields.size(), std::size(fields));
    int order = 0;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        QWidget* control = w->pnl->findChild<QWidget*>(QLatin1String(f.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->property("FieldName").toString(), QLatin1String(f.column));
        EXPECT_EQ(control->property("Order").toInt(), order + 1);
        EXPECT_EQ(control->property("Hint").toString(), QLatin1String(f.hint));
        auto* label = qvariant_cast<QLabel*>(control->property("Label"));
        auto* check = qobject_cast<QCheckBox*>(control);
        EXPECT_EQ(label ? label->text() : check->text(), QLatin1String(f.label));
        EXPECT_EQ(w->agent->FocusFields[size_t(order)]->Binding->Control, control);
        EXPECT_EQ(w->agent->FocusFields[size_t(order)]->FieldName.toLower(),
                  QString::fromLatin1(f.column).toLower());
        ++order;
    }
    EXPECT_TRUE(w->te_GstRate->DecimalNumbersOnly());
    EXPECT_TRUE(w->te_Tarrif->AllowNull());
    EXPECT_FALSE(w->te_Nmi->AllowNull());
    EXPECT_EQ(w->pnl->findChild<QLabel*>(QStringLiteral("lbPercent"))->text(), QStringLiteral("%"));

    struct Button {
        QToolButton* button;
        const char* name;
        const char* hint;
    };
    const Button buttons[] = {
        {w->bnAdd, "bnAdd", "Add a New read cycle"},
        {w->bnEdit, "bnEdit", "Modify the  current read cycle record."},
        {w->bnSave, "bnSave", "Save record to database."},
        {w->bnDelete, "bnDelete", "Delete current read cycle record and ALL meter readings from cycle."},
        {w->bnCancel, "bnCancel", "Cancel current operation."},
        {w->bnExit, "bnExit", "Exit."},
        {w->bnGoogle, "bnGoogle", "Show meter location in google maps."},
    };
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->objectName(), QLatin1String(b.name));
        EXPECT_EQ(b.button->toolTip(), QLatin1String(b.hint));
    }
    EXPECT_EQ(w->cb_NmiNumbers->objectName(), QStringLiteral("cb_NmiNumbers"));
    EXPECT_EQ(w->lbNmiNumbers->text(), QStringLiteral("NMI"));
}

TEST_F(MeterWindowTest, TimeAndPrecisionListsOfferTheirChoices) {
    const QStringList times = MeterDetails::PeakTimeEntries();
    ASSERT_EQ(times.size(), 46);
    EXPECT_EQ(times.mid(0, 4), (QStringList{"12:00 am", "12:30 am", "1:00 am", "1:30 am"}));
    EXPECT_EQ(times.mid(20, 6),
              (QStringList{"10:00 am", "10:30 am", "12:00 pm", "12:30 pm", "1:00 pm", "1:30 pm"}));
    EXPECT_EQ(times.last(), QStringLiteral("11:30 pm"));
    EXPECT_FALSE(times.contains(QStringLiteral("11:00 am")));
    EXPECT_FALSE(times.contains(QStringLiteral("11:30 am")));
    EXPECT_FALSE(times.contains(QStringLiteral("01:00 am"))) << "hours have no leading zero";
    EXPECT_EQ(QStringList(times).removeDuplicates(), 0);

    TfrmMeter* w = openWindow();
    EXPECT_EQ(listItems(w->cb_PeakStart), times);
    EXPECT_EQ(listItems(w->cb_PeakEnd), times);
    EXPECT_EQ(listItems(w->cb_DecimalPlaces), (QStringList{"2", "3", "4", "5", "6"}));
    EXPECT_EQ(listItems(w->cb_BillDecimalPlaces), (QStringList{"2", "3", "4", "5", "6"}));
}

TEST_F(MeterWindowTest, TheNewestMeterOfAnNmiIsTheOneJustAdded) {
    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setConnectionString(connectText);
    db.setConnected(true);
    const qint64 first = addMeter(QStringLiteral("6407000001"), QStringLiteral("1 First St"));
    addMeter(QStringLiteral("6407000002"), QStringLiteral("2 Second St"));
    EXPECT_EQ(MeterDetails::NewestMeterId(db, QStringLiteral("6407000001")), first);
    const qint64 again = addMeter(QStringLiteral("6407000001"), QStringLiteral("1 First St, again"));
    EXPECT_EQ(MeterDetails::NewestMeterId(db, QStringLiteral("6407000001")), again);
    EXPECT_EQ(MeterDetails::NewestMeterId(db, QStringLiteral("O'Brien")), 0) << "no such meter";
}

TEST_F(MeterWindowTest, ANewMeterStartsFromTheDefaultsAndIsStoredWithThem) {
    TfrmMeter* w = openWindow();
    EXPECT_EQ(w->cb_NmiNumbers->count(), 0);
    EXPECT_TRUE(browsing(*w));
    EXPECT_FALSE(w->bnEdit->isEnabled()) << "no meter to edit yet";
    EXPECT_FALSE(w->bnDelete->isEnabled());

    w->bnAdd->click();
    EXPECT_TRUE(editing(*w));
    EXPECT_EQ(w->agent->EditMode, 0);
    EXPECT_TRUE(w->te_Nmi->ShowHints()) << "hints follow the main window's item";
    EXPECT_EQ(w->te_GstRate->text(), QStringLiteral("10"));
    EXPECT_EQ(w->cb_DecimalPlaces->currentText(), QStringLiteral("4"));
    EXPECT_EQ(w->cb_BillDecimalPlaces->currentText(), QStringLiteral("4"));
    QStringList ticked;
    for (TKorvelCheckBox* box : w->pnl->findChildren<TKorvelCheckBox*>())
        if (box->isChecked())
            ticked << box->objectName();
    ticked.sort();
    EXPECT_EQ(ticked, (QStringList{"ch_IncOffPeak", "ch_IncPeak", "ch_MeterIncGst",
                                   "ch_PeakControlledLoadRate", "ch_TariffIncGst"}));

    w->te_Nmi->setText(QStringLiteral("QB07654321"));
    w->te_Address->setText(QStringLiteral("4 Main Rd Toowoomba"));
    choose(w->cb_PeakStart, QStringLiteral("7:00 am"));
    choose(w->cb_PeakEnd, QStringLiteral("10:30 pm"));
    w->bnSave->click();

    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    ASSERT_EQ(count("SELECT COUNT(*) FROM meter"), 1);
    EXPECT_EQ(
        value(
            "SELECT nmi || '|' || address || '|' || peakStart || '|' || peakEnd || '|' || IFNULL(tarrif, '') "
            "|| '|' || gstRate || '|' || decimalPlaces || '|' || billDecimalPlaces FROM meter")
            .toString(),
        QStringLiteral("QB07654321|4 Main Rd Toowoomba|7:00 am|10:30 pm||10.0|4|4"));
    EXPECT_EQ(
        value("SELECT tariffIncGst || meterIncGst || dualRate || incPeak || incShoulder || incOffPeak || "
              "incControlledLoad || peakControlledLoadRate || excludeLastDay || solarGeneration || "
              "premiumFeedIn "
              "FROM meter")
            .toString(),
        QStringLiteral("11010101000"));
    // Back to browsing on the new meter, which the list now holds and the main window knows.
    EXPECT_TRUE(browsing(*w));
    EXPECT_EQ(w->agent->EditMode, 3);
    EXPECT_EQ(w->cb_NmiNumbers->currentText(), QStringLiteral("QB07654321"));
    EXPECT_EQ(w->agent->RecordId, value("SELECT id FROM meter").toInt());
    EXPECT_EQ(mainAgent.Data, QStringLiteral("QB07654321"));
    EXPECT_TRUE(w->bnEdit->isEnabled());
}

TEST_F(MeterWindowTest, ShowingAMeterShowsOnlyItsOwnValues) {
    addMeter("QB01", "1 First St",
             ", peakStart, tarrif, gstRate, decimalPlaces, billDecimalPlaces, incShoulder",
             ", '7:00 am', 'T11', 12.5, 5, 6, 1");
    // A row written elsewhere may leave the places, times and tariff empty.
    exec("INSERT INTO meter(nmi, address, decimalPlaces, billDecimalPlaces, incShoulder) VALUES('QB02', '2 "
         "Second St', "
         "NULL, NULL, 0)");
    TfrmMeter* w = openWindow();
    ASSERT_EQ(listItems(w->cb_NmiNumbers), (QStringList{"QB01", "QB02"}));
    EXPECT_EQ(w->te_Nmi->text(), QStringLiteral("QB01")) << "the first meter is shown on opening";
    EXPECT_EQ(w->te_GstRate->text(), QStringLiteral("12.50"));
    EXPECT_EQ(w->cb_PeakStart->currentText(), QStringLiteral("7:00 am"));
    EXPECT_EQ(w->cb_DecimalPlaces->currentText(), QStringLiteral("5"));
    EXPECT_EQ(w->cb_BillDecimalPlaces->currentText(), QStringLiteral("6"));
    EXPECT_TRUE(w->ch_IncShoulder->isChecked());
    EXPECT_EQ(mainAgent.Data, QStringLiteral("QB01"));

    pick(*w, "QB02");
    EXPECT_EQ(w->agent->RecordId, value("SELECT id FROM meter WHERE nmi = 'QB02'").toInt());
    EXPECT_EQ(w->te_Address->text(), QStringLiteral("2 Second St"));
    EXPECT_EQ(w->te_Tarrif->text(), QString()) << "not the tariff of the meter shown before";
    EXPECT_EQ(w->cb_PeakStart->currentIndex(), -1);
    EXPECT_FALSE(w->ch_IncShoulder->isChecked());
    EXPECT_EQ(w->cb_DecimalPlaces->currentText(), QStringLiteral("3"));
    EXPECT_EQ(w->cb_BillDecimalPlaces->currentText(), QStringLiteral("2"));
    EXPECT_EQ(mainAgent.Data, QStringLiteral("QB02"));

    pick(*w, "QB01");
    pick(*w, "QB02");
    pick(*w, "QB01");
    EXPECT_EQ(w->cb_PeakStart->count(), 46) << "showing meters does not grow the lists";
    EXPECT_EQ(w->cb_DecimalPlaces->count(), 5);
    EXPECT_EQ(w->cb_PeakStart->currentText(), QStringLiteral("7:00 am"));
}

TEST_F(MeterWindowTest, EditingStoresTypedTextAsTypedAndOnlyInTheShownMeter) {
    addMeter("QB01", "1 First St");
    addMeter("QB02", "2 Second St");
    TfrmMeter* w = openWindow();
    pick(*w, "QB02");
    hintsShown = false;
    w->bnEdit->click();
    ASSERT_TRUE(editing(*w));
    EXPECT_EQ(w->agent->EditMode, 1);
    EXPECT_FALSE(w->te_Nmi->ShowHints());
    EXPECT_EQ(w->te_Address->text(), QStringLiteral("2 Second St")) << "editing keeps the shown values";
    const QString address = QStringLiteral("3/17 O'Connell St, North Ward");
    const QString tariff = QStringLiteral("T'12; DROP TABLE meter; --");
    w->te_Address->setText(address);
    w->te_Tarrif->setText(tariff);
    w->ch_SolarGeneration->setChecked(true);
    choose(w->cb_DecimalPlaces, QStringLiteral("6"));
    w->bnSave->click();

    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
    EXPECT_TRUE(browsing(*w));
    EXPECT_EQ(value("SELECT address FROM meter WHERE nmi = 'QB02'").toString(), address);
    EXPECT_EQ(value("SELECT tarrif FROM meter WHERE nmi = 'QB02'").toString(), tariff);
    EXPECT_EQ(
        value("SELECT solarGeneration || '|' || decimalPlaces FROM meter WHERE nmi = 'QB02'").toString(),
        QStringLiteral("1|6"));
    EXPECT_EQ(value("SELECT address || '|' || IFNULL(tarrif, '') FROM meter WHERE nmi = 'QB01'").toString(),
              QStringLiteral("1 First St|"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM meter"), 2);
    // Shown again as typed, on the meter just saved.
    EXPECT_EQ(w->cb_NmiNumbers->currentText(), QStringLiteral("QB02"));
    EXPECT_EQ(w->te_Address->text(), address);
    EXPECT_EQ(w->te_Tarrif->text(), tariff);
}

TEST_F(MeterWindowTest, CancelAsksAndOnYesShowsTheStoredMeterAgain) {
    addMeter("QB01", "1 First St");
    TfrmMeter* w = openWindow();
    w->bnEdit->click();
    w->te_Address->setText(QStringLiteral("typed, never saved"));

    log.answers = {false};
    w->bnCancel->click();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text, QStringLiteral("Are you sure you want to cancel the operation Y/N "));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Cancel"));
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(editing(*w)) << "No goes on editing";
    EXPECT_EQ(w->te_Address->text(), QStringLiteral("typed, never saved"));

    log.answers = {true};
    w->bnCancel->click();
    EXPECT_TRUE(browsing(*w));
    EXPECT_EQ(w->agent->EditMode, 3);
    EXPECT_EQ(w->te_Address->text(), QStringLiteral("1 First St"));
    EXPECT_EQ(value("SELECT address FROM meter").toString(), QStringLiteral("1 First St"));

    // A cancelled add leaves no row and shows the chosen meter again.
    w->bnAdd->click();
    w->te_Nmi->setText(QStringLiteral("QB99"));
    log.answers = {true};
    w->bnCancel->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM meter"), 1);
    EXPECT_EQ(w->te_Nmi->text(), QStringLiteral("QB01"));
}

TEST_F(MeterWindowTest, DeleteAsksThenRemovesTheMeterWithItsCyclesAndReadings) {
    const qint64 gone = addMeter("QB01", "9 Zed St");
    addCycle(gone, "2021/01/01", "2021/01/31");
    addCycle(gone, "2021/02/01", "2021/02/28");
    const qint64 kept = addMeter("QB02", "5 Beta St");
    const qint64 keptCycle = addCycle(kept, "2021/01/01", "2021/01/31");
    addMeter("QB03", "1 Alpha St");
    // A reading of the deleted meter filed under no cycle of its own still goes with it.
    exec("INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh) VALUES(?, 0, '2021/03/01', "
         "'00:30', 1)",
         {gone});

    TfrmMeter* w = openWindow();
    ASSERT_EQ(w->te_Nmi->text(), QStringLiteral("QB01"));
    log.answers = {false};
    w->bnDelete->click();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text,
              QStringLiteral(
                  "By deleting this record, ALL readings relating to Meter, NMI Number:[ QB01] will aslo be "
                  "deleted.\r\n\r\nAre you absolutely sure this is what you want to do? Y/N \r\n"));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("WARNING! Delete record."));
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM meter"), 3) << "No deletes nothing";
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), 7);

    log.answers = {true};
    w->bnDelete->click();
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM meter WHERE id = ?", {gone}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readCycle WHERE nmiId = ?", {gone}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings WHERE meterId = ?", {gone}), 0);
    // Everything of the other meters stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM meter"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings WHERE periodId = ?", {keptCycle}), 2);

    // The panel is empty, the list is ordered by address, and nothing is chosen to edit or delete.
    EXPECT_EQ(listItems(w->cb_NmiNumbers), (QStringList{"QB03", "QB02"}));
    EXPECT_EQ(w->cb_NmiNumbers->currentIndex(), -1);
    EXPECT_TRUE(w->te_Nmi->text().isEmpty());
    EXPECT_TRUE(w->te_Address->text().isEmpty());
    EXPECT_FALSE(w->bnEdit->isEnabled());
    EXPECT_FALSE(w->bnDelete->isEnabled());
    EXPECT_TRUE(w->bnAdd->isEnabled());
    EXPECT_TRUE(mainAgent.Data.isEmpty());
}

TEST_F(MeterWindowTest, ADeleteTheDatabaseRefusesChangesNothingAndIsReported) {
    const qint64 meter = addMeter("QB01", "1 First St");
    addCycle(meter, "2021/01/01", "2021/01/31");
    // The last of the three deletes fails: the two before it must be undone.
    exec("CREATE TRIGGER keep_meter BEFORE DELETE ON meter BEGIN SELECT RAISE(ABORT, 'meter is kept'); END");
    TfrmMeter* w = openWindow();
    log.answers = {true};
    w->bnDelete->click();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(log.messages[0].text.contains(QLatin1String("nothing was changed")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readCycle"), 1);
    EXPECT_EQ(w->te_Nmi->text(), QStringLiteral("QB01")) << "the meter stays shown";
    EXPECT_TRUE(w->bnDelete->isEnabled());
}

TEST_F(MeterWindowTest, ASaveThatCannotBeStoredIsReportedAndKeepsTheRecordOpen) {
    addMeter("QB01", "1 First St");
    TfrmMeter* w = openWindow();

    // Required fields are checked before anything is written.
    w->bnAdd->click();
    w->te_Address->setText(QStringLiteral("2 Second St"));
    w->bnSave->click();
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("This field cannot be empty."));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Field is empty Error!"));
    EXPECT_TRUE(editing(*w));
    EXPECT_EQ(count("SELECT COUNT(*) FROM meter"), 1);

    // A row the database refuses is not shown as saved.
    exec("CREATE TRIGGER no_new_meters BEFORE INSERT ON meter BEGIN SELECT RAISE(ABORT, 'no new meters'); "
         "END");
    w->te_Nmi->setText(QStringLiteral("QB02"));
    w->bnSave->click();
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[1].icon, MessageIcon::Error);
    EXPECT_TRUE(log.messages[1].text.contains(QLatin1String("no new meters")));
    EXPECT_TRUE(editing(*w));
    EXPECT_EQ(w->te_Nmi->text(), QStringLiteral("QB02")) << "what was typed is still there";
    EXPECT_EQ(listItems(w->cb_NmiNumbers), QStringList{"QB01"});
}

TEST_F(MeterWindowTest, EnterMovesThroughTheFieldsInOrderAndEndsOnSave) {
    TfrmMeter* w = openWindow();
    ASSERT_TRUE(ShowActive(*w));
    w->bnAdd->click();
    ASSERT_EQ(QApplication::focusWidget(), w->te_Nmi);

    PressKey(Qt::Key_Return); // the NMI may not be left empty
    EXPECT_EQ(QApplication::focusWidget(), w->te_Nmi);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("This field cannot be empty."));

    QTest::keyClicks(w->te_Nmi, QStringLiteral("QB05"));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->te_Address);
    QTest::keyClicks(w->te_Address, QStringLiteral("8 Hill St"));
    QWidget* const after[] = {w->cb_PeakStart,
                              w->cb_PeakEnd,
                              w->te_Tarrif,
                              w->ch_TariffIncGst,
                              w->te_GstRate,
                              w->ch_MeterIncGst,
                              w->cb_DecimalPlaces,
                              w->cb_BillDecimalPlaces,
                              w->ch_DualRate,
                              w->ch_IncPeak,
                              w->ch_IncShoulder,
                              w->ch_IncOffPeak,
                              w->ch_IncControlledLoad,
                              w->ch_PeakControlledLoadRate,
                              w->ch_ExcludeLastDay,
                              w->ch_SolarGeneration,
                              w->ch_PremiumFeedIn,
                              w->bnSave};
    for (QWidget* next : after) {
        PressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    PressKey(Qt::Key_Return); // Enter on Save saves
    EXPECT_EQ(value("SELECT nmi || '|' || address FROM meter").toString(), QStringLiteral("QB05|8 Hill St"));
    EXPECT_TRUE(browsing(*w));
}

TEST_F(MeterWindowTest, MapSearchSendsTheWholeAddress) {
    struct Case {
        const char* address;
        const char* query;
    };
    const Case cases[] = {
        {"12 Smith St", "q=12%20Smith%20St"},
        {"Main", "q=Main"},
        {"3 O'Connell St", "q=3%20O%27Connell%20St"},
        {"Unit 4 & 5 #2", "q=Unit%204%20%26%205%20%232"}, // "&" and "#" would cut the search short
        {"12 Smith St Newtown", "q=12%20Smith%20St%20Newtown"},
        {"a  b", "q=a%20%20b"}, // every blank, none folded
        {" lead", "q=%20lead"},
        {"1+2 100% Rd", "q=1%2B2%20100%25%20Rd"}, // "+" would read as a blank, "%" as an escape
        {"Café Pl", "q=Caf%C3%A9%20Pl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QUrl url(MeterDetails::MapSearchUrl(QString::fromUtf8(c.address)));
        EXPECT_EQ(url.path(), QStringLiteral("/maps"));
        EXPECT_EQ(url.query(QUrl::FullyEncoded), QLatin1String(c.query));
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    }

    addMeter("QB01", "7 Long Gully Rd");
    TfrmMeter* w = openWindow();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    w->bnGoogle->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].query(QUrl::FullyEncoded), QStringLiteral("q=7%20Long%20Gully%20Rd"));
}

// Through the main window: opened once by title, reloaded with the database, closed by Exit.
class MeterWindowFromMainTest : public ::testing::Test {
protected:
    void SetUp() override { resetStores(); }
    void TearDown() override { resetStores(); }
    MessageLog log;
};

TEST_F(MeterWindowFromMainTest, DetailsOpensOneWindowByTitleAndExitClosesIt) {
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    QAction* details = main.findChild<QAction*>(QStringLiteral("mnuDetails"));
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isEnabled());

    details->trigger();
    details->trigger();
    const QList<TfrmMeter*> windows = main.findChildren<TfrmMeter*>();
    ASSERT_EQ(windows.size(), 1);
    QPointer<TfrmMeter> w = windows[0];
    EXPECT_EQ(main.formsAgent()->FormsCount(), 1);
    EXPECT_EQ(main.formsAgent()->IndexOf(QStringLiteral("Ohmix - Meter Details")), 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ohmix - Meter Details"));
    EXPECT_EQ(w->agent->Title(), QStringLiteral("Ohmix - Meter Details"));
    EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), w.data());
    EXPECT_EQ(w->cb_NmiNumbers->count(), 0) << "a fresh working database has no meters";

    // The sample database has meters: the open window shows the first, and the main window knows it.
    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger();
    ASSERT_GT(w->cb_NmiNumbers->count(), 0);
    const QString first = main.db().GetFieldValue(QStringLiteral("SELECT nmi FROM meter ORDER BY nmi"));
    EXPECT_EQ(w->te_Nmi->text(), first);
    EXPECT_EQ(main.agent()->Data, first);

    // Switching back while a meter is open for editing: nothing of the sample may be saved into
    // the working database, so the window browses the working database's (empty) list.
    w->bnEdit->click();
    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger();
    EXPECT_EQ(w->cb_NmiNumbers->count(), 0);
    EXPECT_FALSE(w->bnSave->isEnabled());
    EXPECT_FALSE(w->pnl->isEnabled());
    EXPECT_FALSE(w->bnEdit->isEnabled());
    EXPECT_TRUE(main.agent()->Data.isEmpty());

    w->bnExit->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
    EXPECT_EQ(main.formsAgent()->FormsCount(), 0);
    // Only the bill analysis window, which lives as long as the program, keeps its frame.
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main.mdiArea()->subWindowList().first()->widget(), main.billWindow());
    details->trigger();
    EXPECT_EQ(main.findChildren<TfrmMeter*>().size(), 1) << "a closed window is opened anew";
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

TEST_F(MeterWindowFromMainTest, BillWindowOpensWithTheMainWindowAndFollowsTheDatabase) {
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    TfrmReadCycle* bill = main.billWindow();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->windowTitle(), QStringLiteral("Ohmix- Bill Analysis"));
    EXPECT_EQ(main.mdiArea()->activeSubWindow()->widget(), bill);
    ASSERT_EQ(bill->tv->topLevelItemCount(), 1);
    EXPECT_EQ(bill->tv->topLevelItem(0)->text(0), QStringLiteral("Add meter detailes"));

    // The sample database: the caption says so and the tree shows its meter.
    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger();
    EXPECT_EQ(bill->windowTitle(), QStringLiteral("Ohmix- Bill Analysis - using Sample Data"));
    EXPECT_EQ(bill->tv->topLevelItem(0)->text(0), QStringLiteral("Meters by NMI"));
    ASSERT_EQ(bill->tv->topLevelItem(0)->childCount(), 1);

    // "Bill Analysis Window" brings the same window back; the GST option reaches its check box.
    main.mdiArea()->activeSubWindow()->showMinimized();
    main.findChild<QAction*>(QStringLiteral("Bill1"))->trigger();
    EXPECT_EQ(main.billWindow(), bill);
    EXPECT_FALSE(main.mdiArea()->activeSubWindow()->isMinimized());
    QAction* gst = main.findChild<QAction*>(QStringLiteral("mnuGstIncEx"));
    gst->trigger();
    EXPECT_EQ(bill->ch_RatesGstIncEx->isChecked(), gst->isChecked());

    // A meter added in the meter details window appears in the bill window's tree.
    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger();
    main.findChild<QAction*>(QStringLiteral("mnuDetails"))->trigger();
    TfrmMeter* meter = main.findChild<TfrmMeter*>();
    ASSERT_NE(meter, nullptr);
    meter->bnAdd->click();
    meter->te_Nmi->setText(QStringLiteral("QB77"));
    meter->te_Address->setText(QStringLiteral("77 Bill Street"));
    meter->bnSave->click();
    ASSERT_EQ(bill->tv->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(bill->tv->topLevelItem(0)->child(0)->text(0), QStringLiteral("QB77"));
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();

    // "Exit." ends the program: the main window closes.
    bill->bnExit->click();
    EXPECT_FALSE(main.isVisible());
}

TEST_F(MeterWindowFromMainTest, BillWindowToolButtonsOpenTheChartsTheSolarWindowAndTheMap) {
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger();
    TfrmReadCycle* bill = main.billWindow();
    ASSERT_NE(bill, nullptr);

    // "Graph": one charts window per cycle, brought back when asked again.
    emit bill->graphRequested(3);
    emit bill->graphRequested(3);
    const QList<TfrmGraphs*> charts = main.findChildren<TfrmGraphs*>();
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts[0]->cycle().cycleId, 3);
    EXPECT_FALSE(charts[0]->cycle().days.empty());

    // "Solar Exposure" opens the solar exposure window rather than saying it is not available.
    emit bill->solarExposureRequested();
    EXPECT_EQ(main.findChildren<TfrmSolarExposure*>().size(), 1);

    // "Google": the meter's address as one encoded search.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    emit bill->googleRequested(QStringLiteral("1 Sample St & Co"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].query(QUrl::FullyEncoded), QStringLiteral("q=1%20Sample%20St%20%26%20Co"));

    // "Export PDF" sits in the Print button's menu, so it is enabled exactly when Print is.
    ASSERT_NE(bill->bnPrint->menu(), nullptr);
    ASSERT_EQ(bill->bnPrint->menu()->actions().size(), 1);
    EXPECT_EQ(bill->bnPrint->menu()->actions()[0]->text(), QStringLiteral("Export PDF"));
    EXPECT_TRUE(log.messages.empty()) << log.messages.front().text.toStdString();
}

#include "test_MeterWindow.moc"
