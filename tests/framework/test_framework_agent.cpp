// The record agent on a real panel of real controls, bound to a real table of a real SQLite file
// reached through the driver manager: binding and entry order, statement texts and what really
// runs, reading and showing records, focus moves, button states, the column filter, lookups.
#include "framework/KorvelLoaders.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelListBox.h"
#include "framework/TKorvelMemo.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QStringList kSchema{
    "CREATE TABLE pv (id INTEGER PRIMARY KEY, Identity VARCHAR, cost FLOAT, noPanels INT, installed DATE, "
    "hasBattery BOOLEAN, meterId INT, notes TEXT, dailyEstKwh FLOAT, gstRate FLOAT DEFAULT (10), "
    "supplier VARCHAR DEFAULT 'NULL', billDay DATE)",
    "CREATE TABLE meter (id INTEGER PRIMARY KEY, nmi VARCHAR)",
    "INSERT INTO meter(id, nmi) VALUES(3, 'QB01')",
    "INSERT INTO meter(id, nmi) VALUES(4, 'QB02')",
    "CREATE TABLE retailer (id INTEGER PRIMARY KEY, name VARCHAR)",
    "INSERT INTO retailer(name) VALUES('AGL')",
    "CREATE TABLE pvData (id INTEGER PRIMARY KEY, pvId INT, a VARCHAR, b FLOAT)",
};

// A record window: a panel of data-bound controls with labels, and the tool buttons.
struct RecordWindow {
    QWidget window;
    QWidget* panel = new QWidget(&window);
    QPushButton* add = new QPushButton(QStringLiteral("Add"), &window);
    QPushButton* edit = new QPushButton(QStringLiteral("Edit"), &window);
    QPushButton* del = new QPushButton(QStringLiteral("Delete"), &window);
    QPushButton* save = new QPushButton(QStringLiteral("Save"), &window);
    QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    QPushButton* exit = new QPushButton(QStringLiteral("Exit"), &window);
    TKorvelAgent agent{&window};

    RecordWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        new QVBoxLayout(panel);
        for (QPushButton* b : {add, edit, del, save, cancel, exit})
            layout->addWidget(b);
        agent.AddButton = add;
        agent.EditButton = edit;
        agent.DeleteButton = del;
        agent.SaveButton = save;
        agent.CancelButton = cancel;
        agent.ExitButton = exit;
    }

    template <class Control> Control* add_(const QString& prefix, const QString& field, int order) {
        auto* label = new QLabel(field, panel);
        panel->layout()->addWidget(label);
        auto* c = new Control(panel);
        c->setNamePrefix(prefix);
        c->setFieldName(field);
        c->setOrder(order);
        c->setLabel(label);
        panel->layout()->addWidget(c);
        return c;
    }
    TKorvelEdit* edit_(const QString& field, int order) { return add_<TKorvelEdit>("te_", field, order); }
};

// The full pv window of these tests.
struct PvWindow : RecordWindow {
    TKorvelEdit* identity = edit_("identity", 1); // the column is "Identity": bound without regard to case
    TKorvelEdit* cost = edit_("cost", 2);
    TKorvelEdit* noPanels = edit_("noPanels", 3);
    TKorvelDateTimePicker* installed = add_<TKorvelDateTimePicker>("dte_", "installed", 4);
    TKorvelCheckBox* hasBattery = add_<TKorvelCheckBox>("ch_", "hasBattery", 5);
    TKorvelComboBox* meter = add_<TKorvelComboBox>("cb_", "meterId", 6);
    TKorvelMemo* notes = add_<TKorvelMemo>("m_", "notes", 7);
    TKorvelEdit* dailyEstKwh = edit_("dailyEstKwh", 8);
    TKorvelEdit* gstRate = edit_("gstRate", 9);
    TKorvelComboBox* supplier = add_<TKorvelComboBox>("cb_", "supplier", 10);
    TKorvelEdit* billDay = edit_("billDay", 11);

    PvWindow() {
        cost->setDecimalNumbersOnly(true);
        meter->setLookup(true);
        meter->setLookupTable("meter");
        meter->setLookUpIdentName("id");
        meter->setLookUpFieldName("nmi");
        dailyEstKwh->setProtected(true);
        identity->setAllowNull(false);
        for (TKorvelEdit* e : {cost, noPanels, gstRate, billDay})
            e->setAllowNull(true);
    }
};

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override { OpenTestDatabase(db, kSchema); }
    QVariant value(const QString& sql) { return db.ValueParams(sql); }
    TKorvelODBConnect db;
    MessageLog log{false};
};

QStringList focusNames(const TKorvelAgent& agent) {
    QStringList names;
    for (const TKorvelField* f : agent.FocusFields)
        names << f->FieldName;
    return names;
}

TEST_F(AgentTest, BindsControlsToColumnsAndOrdersTheEntry) {
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    EXPECT_EQ(w.agent.Fields.size(), 12u);
    EXPECT_EQ(w.agent.FieldCount, 11);
    EXPECT_EQ(w.agent.FirstOrder, 1);
    EXPECT_EQ(w.cost->DbOrdinal(), 3);
    EXPECT_EQ(w.identity->objectName(), QStringLiteral("te_Identity"));
    // The protected field keeps its number but is not in the entry order.
    EXPECT_EQ(focusNames(w.agent), (QStringList{"Identity", "cost", "noPanels", "installed", "hasBattery",
                                                "meterId", "notes", "gstRate", "supplier", "billDay"}));
    const TKorvelField* meterField = w.agent.FieldByName("meterid");
    ASSERT_NE(meterField, nullptr);
    EXPECT_TRUE(meterField->Lookup);
    EXPECT_EQ(meterField->LookUpTable, QStringLiteral("meter"));
    EXPECT_EQ(meterField->Binding->Control, w.meter);
    // The column kinds as the SQLite driver reports them.
    EXPECT_EQ(KindOfDataType(w.agent.FieldByName("cost")->DataType), ColumnKind::Float);
    EXPECT_EQ(KindOfDataType(w.agent.FieldByName("installed")->DataType), ColumnKind::Date);
    EXPECT_EQ(KindOfDataType(w.agent.FieldByName("identity")->DataType), ColumnKind::Text);
    EXPECT_EQ(KindOfDataType(w.agent.FieldByName("notes")->DataType), ColumnKind::Text);
    EXPECT_EQ(KindOfDataType(w.agent.FieldByName("noPanels")->DataType), ColumnKind::Number);
    EXPECT_EQ(w.agent.GetFocusFields().first(), QStringLiteral("Identity   ------ 1"));
    EXPECT_EQ(w.agent.GetOrdinalByFieldOrder(2), 3);
}

TEST_F(AgentTest, RefusesToBindWithoutAConnection) {
    PvWindow w;
    db.setConnected(false);
    EXPECT_FALSE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("Cannot get column defs.."));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Connect is false"));
}

TEST_F(AgentTest, AGapInTheOrderEndsTheEntryOrder) {
    RecordWindow w;
    auto* identity = w.edit_("Identity", 1);
    w.edit_("cost", 2);
    w.edit_("notAColumn", 3); // matches no column: its number is a gap
    auto* noPanels = w.edit_("noPanels", 4);
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    EXPECT_EQ(focusNames(w.agent), (QStringList{"Identity", "cost"}));
    identity->setText("Roof");
    noPanels->setText("16");
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    TKorvelStatement sql;
    w.agent.MakeSql(w.panel, "pv", sql, true, QString());
    EXPECT_EQ(sql.literal(), QStringLiteral("INSERT INTO pv(identity,cost)VALUES('Roof',)"));
    w.agent.MakeSqlAllFields(w.panel, "pv", sql, true, QString());
    EXPECT_EQ(sql.literal(), QStringLiteral("INSERT INTO pv(identity,cost,nopanels)VALUES('Roof',,16)"));
}

TEST_F(AgentTest, FirstOrderStartsAtTheChildCount) {
    RecordWindow w;
    for (int i = 0; i < 5; ++i) {
        auto* e = new TKorvelEdit(w.panel);
        e->setFieldName(QStringList{"Identity", "cost", "noPanels", "notes", "gstRate"}[i]);
        e->setOrder(10 + i);
    }
    delete w.panel->layout();
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    EXPECT_EQ(w.agent.FirstOrder, 5);
    EXPECT_TRUE(w.agent.FocusFields.empty());
}

TEST_F(AgentTest, StatementTextsFollowTheChildOrderInLowerCase) {
    RecordWindow w;
    auto* identity = w.edit_("Identity", 1);
    auto* cost = w.edit_("cost", 2);
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    identity->setText("Roof");
    cost->setText("5200");
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    TKorvelStatement sql;
    w.agent.MakeSql(w.panel, "pv", sql, false, "id = 3");
    EXPECT_EQ(sql.literal(), QStringLiteral("UPDATE pv SET identity = 'Roof',cost = 5200 WHERE id = 3"));
    EXPECT_EQ(sql.sql, QStringLiteral("UPDATE pv SET identity = ?,cost = ? WHERE id = ?"));
    EXPECT_EQ(sql.params, (QVariantList{QStringLiteral("Roof"), KorvelSql::SqlNumber("5200"), qlonglong(3)}));
    // The where part keeps its own spacing; only its value is bound.
    w.agent.MakeSql(w.panel, "pv", sql, false, "id=3");
    EXPECT_EQ(sql.literal(), QStringLiteral("UPDATE pv SET identity = 'Roof',cost = 5200 WHERE id=3"));
    EXPECT_EQ(sql.sql, QStringLiteral("UPDATE pv SET identity = ?,cost = ? WHERE id=?"));

    w.edit_("noPanels", 3)->setText("16");
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    w.agent.MakeSql(w.panel, "pv", sql, true, QString());
    EXPECT_EQ(sql.literal(), QStringLiteral("INSERT INTO pv(identity,cost,nopanels)VALUES('Roof',5200,16)"));
    EXPECT_EQ(sql.sql, QStringLiteral("INSERT INTO pv(identity,cost,nopanels)VALUES(?,?,?)"));

    w.agent.MakeSql(w.panel, "pv", sql, false, QString()); // an UPDATE needs its WHERE part
    EXPECT_TRUE(sql.isEmpty());
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().text,
              QStringLiteral("Updates MUST have a WHERE part with at least the id of the record to UPDATE."));
    EXPECT_EQ(log.messages.back().caption, QStringLiteral("No WHERE part..."));
}

TEST_F(AgentTest, WhatRunsBindsEveryValue) {
    PvWindow w;
    ASSERT_TRUE(ShowActive(w.window));
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.PrepairAdd(w.panel);
    const QString hostile = QStringLiteral("O'Brien'); DROP TABLE pv; --");
    w.identity->setText(hostile);
    w.cost->setText("1,234.50"); // as the window shows figures
    w.noPanels->setText("16");
    w.installed->setSqlFormat("2011/06/14");
    w.hasBattery->setChecked(true);
    w.meter->setEditText("QB02");
    w.billDay->setText("2011-6-3");
    ASSERT_TRUE(w.agent.SaveRecord(db, w.panel, "pv", QString()));
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(value("SELECT Identity FROM pv").toString(), hostile);
    EXPECT_DOUBLE_EQ(value("SELECT cost FROM pv").toDouble(), 1234.5);
    EXPECT_EQ(value("SELECT typeof(cost) FROM pv").toString(), QStringLiteral("real"));
    EXPECT_EQ(value("SELECT noPanels FROM pv").toLongLong(), 16);
    EXPECT_EQ(value("SELECT installed FROM pv").toString(), QStringLiteral("2011/06/14"));
    EXPECT_EQ(value("SELECT billDay FROM pv").toString(), QStringLiteral("2011/06/03"));
    EXPECT_EQ(value("SELECT hasBattery FROM pv").toLongLong(), 1);
    EXPECT_EQ(value("SELECT meterId FROM pv").toLongLong(), 4);
    EXPECT_TRUE(value("SELECT gstRate FROM pv").isNull()); // an empty figure is stored as no value
    // Back to browsing.
    EXPECT_TRUE(w.add->isEnabled());
    EXPECT_FALSE(w.save->isEnabled());
    EXPECT_FALSE(w.panel->isEnabled());
}

TEST_F(AgentTest, InjectedColumnsAreBoundToo) {
    RecordWindow w;
    auto* a = w.edit_("a", 1);
    auto* b = w.edit_("b", 2);
    ASSERT_TRUE(w.agent.GetColDef(db, "pvData", w.panel, QString()));
    a->setText("x'y");
    b->setText("2.5");
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    TKorvelStatement sql, sql2;
    w.agent.MakeSql(w.panel, "pvData", sql, true, QString());
    w.agent.InjectSqlValues(sql, "pvId", sql2, true, "7");
    EXPECT_EQ(sql2.literal(), QStringLiteral("INSERT INTO pvData(pvId,a,b)VALUES(7,'x''y',2.5)"));
    EXPECT_EQ(sql2.sql, QStringLiteral("INSERT INTO pvData(pvId,a,b)VALUES(?,?,?)"));
    ASSERT_TRUE(w.agent.ExecuteSql(db, sql2, true));
    EXPECT_EQ(value("SELECT pvId || '|' || a || '|' || b FROM pvData").toString(),
              QStringLiteral("7|x'y|2.5"));

    w.agent.MakeSql(w.panel, "pvData", sql, false, "id = 1");
    w.agent.InjectSqlValues(sql, "pvId", sql2, false, "9");
    EXPECT_EQ(sql2.literal(), QStringLiteral("UPDATE pvData SET pvId=9, a = 'x''y',b = 2.5 WHERE id = 1"));
    EXPECT_EQ(sql2.sql, QStringLiteral("UPDATE pvData SET pvId=?, a = ?,b = ? WHERE id = ?"));
    w.agent.InjectSqlValues(sql, "pvId", sql, false, "9"); // into the statement it reads
    EXPECT_EQ(sql.literal(), sql2.literal());
    ASSERT_TRUE(w.agent.ExecuteSql(db, sql2, true));
    EXPECT_EQ(value("SELECT pvId FROM pvData WHERE id = 1").toLongLong(), 9);
}

TEST_F(AgentTest, ARefusedStatementIsReportedAndNotCountedAsSaved) {
    RecordWindow w;
    w.edit_("Identity", 1)->setText("Roof");
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.PrepairAdd(w.panel);
    w.agent.Fields.front()->Value.clear();
    ASSERT_TRUE(TOdbcSession(db).exec("DROP TABLE pv")); // the table is gone under the window
    qobject_cast<TKorvelEdit*>(w.agent.FocusFields.front()->Binding->Control)->setText("Roof");
    EXPECT_FALSE(w.agent.SaveRecord(db, w.panel, "pv", QString()));
    EXPECT_TRUE(log.any("Not saved"));
    EXPECT_EQ(w.agent.EditMode, 0);
    EXPECT_TRUE(w.save->isEnabled());
    EXPECT_TRUE(w.panel->isEnabled());
}

// SetRecordValues refusing a field stops the save: the window stays in its editing state, the
// focus goes to the faulty field and nothing reaches the table.
TEST_F(AgentTest, AFaultyFieldStopsTheSave) {
    struct Case {
        const char* field;
        const char* text;
        const char* caption;
        const char* mentions;
    };
    const Case cases[] = {
        {"cost", "1-2", "Invalid characters in Field.",
         "Sorry, the value for [ Cost ] can only be [ 0 - 9 ], and or contain [ . - ] and [ - ] must be "
         "before any "
         "other digit."},
        {"cost", "12a", "Invalid characters in Field.",
         "Sorry, the value for [ Cost ] can only be [ 0 - 9 ], and or contain [ . - ]"},
        {"noPanels", "sixteen", "Invalid number in Field.", "[ NoPanels ]"},
        {"billDay", "2011/13/45", "Invalid date in Field.", "[ BillDay ]"},
    };
    for (const Case& c : cases) {
        PvWindow w;
        MessageLog messages;
        ASSERT_TRUE(ShowActive(w.window));
        ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
        w.agent.PrepairAdd(w.panel);
        w.identity->setText("Roof");
        w.noPanels->setText("16");
        auto* faulty = w.panel->findChild<TKorvelEdit*>(KorvelControlName("te_", c.field));
        ASSERT_NE(faulty, nullptr) << c.field;
        faulty->setText(QString::fromUtf8(c.text));
        w.notes->setFocus();
        EXPECT_FALSE(w.agent.SaveRecord(db, w.panel, "pv", QString())) << c.text;
        ASSERT_EQ(messages.messages.size(), 1u) << c.text;
        EXPECT_EQ(messages.messages[0].caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(messages.messages[0].text.contains(QString::fromUtf8(c.mentions)))
            << messages.messages[0].text.toStdString();
        if (QString::fromUtf8(c.text) == "12a") {
            EXPECT_FALSE(messages.messages[0].text.contains("[ - ] must be")) << c.text;
        }
        EXPECT_EQ(QApplication::focusWidget(), faulty) << c.text;
        EXPECT_EQ(w.agent.EditMode, 0);
        EXPECT_TRUE(w.save->isEnabled());
        EXPECT_FALSE(w.add->isEnabled());
        EXPECT_EQ(value("SELECT COUNT(*) FROM pv").toLongLong(), 0) << c.text;
        // The fields before the faulty one were read, the ones after it were not.
        EXPECT_EQ(w.agent.GetValueByFieldName("Identity"), QStringLiteral("Roof"));
        if (QString::fromUtf8(c.field) == "cost") {
            EXPECT_EQ(w.agent.GetValueByFieldName("noPanels"), QString());
        }
    }
}

TEST_F(AgentTest, ShowsRecordsFormattedAndReadsThemBack) {
    ASSERT_TRUE(TOdbcSession(db).exec(
        "INSERT INTO pv(id, Identity, cost, noPanels, installed, hasBattery, meterId, notes) "
        "VALUES(1, 'Roof', 1234567.891, 16, '2011/06/14', 1, 3, 'north facing')"));
    ASSERT_TRUE(TOdbcSession(db).exec("INSERT INTO pv(id, Identity, cost, hasBattery, installed) VALUES(2, "
                                      "'Shed', 5, 'True', 'bad date!!')"));
    PvWindow w;
    auto* editBox = new TKorvelEdit(&w.window);
    w.installed->setEditBox(editBox);
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    LoadCombo(db, "SELECT id, nmi FROM meter ORDER BY nmi", w.meter);
    w.meter->setCurrentIndex(1);
    w.agent.FillRecord(db, w.panel, "SELECT * FROM pv WHERE id = 1");
    EXPECT_EQ(w.identity->text(), QStringLiteral("Roof"));
    EXPECT_EQ(w.cost->text(), QStringLiteral("1,234,567.88")); // single precision, grouped
    EXPECT_EQ(w.noPanels->text(), QStringLiteral("16"));
    EXPECT_EQ(w.installed->date(), QDate(2011, 6, 14));
    EXPECT_EQ(editBox->text(), KorvelSql::ShortDateText(QDate(2011, 6, 14)));
    EXPECT_TRUE(w.hasBattery->isChecked());
    EXPECT_EQ(w.meter->currentText(), QStringLiteral("QB01")); // the looked-up text of id 3
    EXPECT_EQ(w.meter->getId(), 3);
    EXPECT_EQ(w.notes->text(), QStringLiteral("north facing"));
    EXPECT_TRUE(log.messages.empty());

    // Read back: the lookup gives the id again, the check box "True", the picker its date text.
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    EXPECT_EQ(w.agent.GetValueByFieldName("meterId"), QStringLiteral("3"));
    EXPECT_EQ(w.agent.GetValueByFieldName("hasBattery"), QStringLiteral("True"));
    EXPECT_EQ(w.agent.GetValueByFieldName("installed"), QStringLiteral("2011/06/14"));
    w.meter->setEditText("NOPE");
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    EXPECT_EQ(w.agent.GetValueByFieldName("meterId"), QStringLiteral("-1"));

    // The next record: empty values leave the controls as they were; a check box is checked only
    // for "1"; an unreadable date is named, not a crash.
    w.agent.FillRecord(db, w.panel, "SELECT * FROM pv WHERE id = 2");
    EXPECT_EQ(w.identity->text(), QStringLiteral("Shed"));
    EXPECT_EQ(w.cost->text(), QStringLiteral("5.00"));
    EXPECT_EQ(w.notes->text(), QStringLiteral("north facing"));
    EXPECT_FALSE(w.hasBattery->isChecked());
    EXPECT_EQ(w.installed->date(), QDate(2011, 6, 14));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Invalid date in Field."));
    EXPECT_TRUE(log.messages[0].text.contains("[ Installed ]"));

    ASSERT_TRUE(TOdbcSession(db).exec("UPDATE pv SET Identity = 'Garage' WHERE id = 2"));
    w.agent.ReloadCurrent();
    EXPECT_EQ(w.identity->text(), QStringLiteral("Garage"));
}

TEST_F(AgentTest, EditingASavedRecordRoundTrips) {
    ASSERT_TRUE(
        TOdbcSession(db).exec("INSERT INTO pv(id, Identity, cost, noPanels) VALUES(1, 'Roof', 5200, 16)"));
    PvWindow w;
    ASSERT_TRUE(ShowActive(w.window));
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.FillRecord(db, w.panel, "SELECT * FROM pv WHERE id = 1");
    EXPECT_EQ(w.cost->text(), QStringLiteral("5,200.00"));
    w.agent.PrepairEdit(w.panel);
    EXPECT_EQ(w.agent.EditMode, 1);
    EXPECT_EQ(w.identity->text(), QStringLiteral("Roof")); // editing keeps the shown values
    w.noPanels->setText("18");
    // The shown figure "5,200.00" goes back unchanged as 5200.
    ASSERT_TRUE(w.agent.SaveRecord(db, w.panel, "pv", "id = 1"));
    EXPECT_EQ(value("SELECT cost || '|' || noPanels || '|' || Identity FROM pv WHERE id = 1").toString(),
              QStringLiteral("5200.0|18|Roof"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM pv").toLongLong(), 1);
}

TEST_F(AgentTest, LongTextsAreShownAndSavedWhole) {
    // Longer than one piece of the driver's text reading (511 characters).
    QString notes;
    for (int i = 0; notes.size() < 1500; ++i)
        notes += QStringLiteral("line %1 of the installer's notes; ").arg(i);
    ASSERT_TRUE(
        db.ExecParams("INSERT INTO pv(id, Identity, notes) VALUES(1, ?, ?)", {QString(700, 'R'), notes}));
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.FillRecord(db, w.panel, "SELECT * FROM pv WHERE id = 1");
    EXPECT_EQ(w.notes->text(), notes);
    EXPECT_EQ(w.identity->text(), QString(700, 'R'));

    // Editing another field writes the texts back as they were.
    w.agent.PrepairEdit(w.panel);
    w.noPanels->setText("12");
    ASSERT_TRUE(w.agent.SaveRecord(db, w.panel, "pv", "id = 1"));
    EXPECT_EQ(value("SELECT notes FROM pv WHERE id = 1").toString(), notes);
    EXPECT_EQ(value("SELECT length(Identity) || '|' || noPanels FROM pv WHERE id = 1").toString(),
              QStringLiteral("700|12"));
}

TEST_F(AgentTest, ComboBoxesShowValuesByKind) {
    ASSERT_TRUE(TOdbcSession(db).exec("INSERT INTO pv(id, supplier, noPanels) VALUES(1, 'AGL', 2)"));
    ASSERT_TRUE(TOdbcSession(db).exec("INSERT INTO pv(id, supplier, noPanels) VALUES(2, 'Origin', 0)"));
    RecordWindow w;
    auto* supplier = w.add_<TKorvelComboBox>("cb_", "supplier", 1);
    auto* panels = w.add_<TKorvelComboBox>("cb_", "noPanels", 2);
    panels->setWantAsIndex(true);
    panels->addItems({"0=None", "1=One", "2=Two"});
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.FillRecord(db, w.panel, "SELECT * FROM pv WHERE id = 1");
    EXPECT_EQ(panels->currentIndex(), 2);
    EXPECT_EQ(supplier->currentText(), QStringLiteral("AGL"));
    w.agent.FillRecord(db, w.panel, "SELECT * FROM pv WHERE id = 2");
    EXPECT_EQ(panels->currentIndex(), 0);
    // A plain combo box gains every value it shows as a further item.
    EXPECT_EQ(supplier->count(), 2);
    EXPECT_EQ(supplier->currentText(), QStringLiteral("Origin"));
    panels->setCurrentIndex(1);
    ASSERT_TRUE(w.agent.SetRecordValues(db, w.panel));
    EXPECT_EQ(w.agent.GetValueByFieldName("noPanels"), QStringLiteral("1"));
}

// Enter and Tab in a field move the focus along the entry order, as a window's key handler does.
TEST_F(AgentTest, EnterAndTabMoveAlongTheEntryOrder) {
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    for (auto* e : w.panel->findChildren<TKorvelEdit*>())
        QObject::connect(e, &TKorvelEdit::KeyDown, &w.window,
                         [&](QWidget* sender, int key, Qt::KeyboardModifiers) {
                             if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)
                                 w.agent.SetFocus(sender, w.panel, w.save);
                         });
    QObject::connect(w.meter, &TKorvelComboBox::KeyDown, &w.window,
                     [&](QWidget* sender, int key, Qt::KeyboardModifiers) {
                         if (key == Qt::Key_Return || key == Qt::Key_Tab)
                             w.agent.SetFocus(sender, w.panel, w.save);
                     });
    ASSERT_TRUE(ShowActive(w.window));
    w.agent.PrepairAdd(w.panel);
    w.agent.SetFocusFirst();
    ASSERT_EQ(QApplication::focusWidget(), w.identity);

    PressKey(Qt::Key_Return); // empty and not allowed to be
    EXPECT_EQ(QApplication::focusWidget(), w.identity);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("This field cannot be empty."));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Field is empty Error!"));

    w.identity->setFirstUpper(true);
    TypeText("north roof");
    PressKey(Qt::Key_Return);
    EXPECT_EQ(w.identity->text(), QStringLiteral("North Roof"));
    EXPECT_EQ(QApplication::focusWidget(), w.cost);
    PressKey(Qt::Key_Tab); // an empty figure may be left
    EXPECT_EQ(QApplication::focusWidget(), w.noPanels);

    w.meter->setFocus();
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.notes);
    w.billDay->setFocus(); // the last field: on to the save button
    PressKey(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.save);

    w.agent.SetFocusPrevious(w.cost, w.panel, w.cancel);
    EXPECT_EQ(QApplication::focusWidget(), w.identity);
    w.agent.SetFocusPrevious(w.identity, w.panel, w.cancel);
    EXPECT_EQ(QApplication::focusWidget(), w.cancel);
    EXPECT_EQ(w.agent.GetNextFocus(w.dailyEstKwh), 0); // not in the entry order
}

TEST_F(AgentTest, ButtonStatesFollowBrowsingAddingAndEditing) {
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.exit->setEnabled(false);
    w.agent.ButtonState(false);
    for (QPushButton* b : {w.save, w.cancel})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    for (QPushButton* b : {w.add, w.edit, w.del})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_FALSE(w.exit->isEnabled()); // never touched
    w.agent.ButtonState(true);
    for (QPushButton* b : {w.add, w.edit, w.del})
        EXPECT_TRUE(b->isEnabled());
    for (QPushButton* b : {w.save, w.cancel})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(w.exit->isEnabled());
    w.agent.DeleteButton = nullptr; // an unassigned button is skipped
    w.agent.ButtonState(false);

    w.panel->setEnabled(false);
    w.identity->setText("Roof");
    w.hasBattery->setChecked(true);
    w.agent.Fields.front()->Value = "7";
    w.agent.PrepairAdd(w.panel);
    EXPECT_TRUE(w.panel->isEnabled());
    EXPECT_EQ(w.agent.EditMode, 0);
    EXPECT_TRUE(w.agent.NewRecord);
    EXPECT_FALSE(w.agent.RecordSaved);
    EXPECT_TRUE(w.identity->text().isEmpty());
    EXPECT_FALSE(w.hasBattery->isChecked());
    EXPECT_TRUE(w.agent.Fields.front()->Value.isEmpty());
    w.identity->setText("Roof");
    w.agent.PrepairEdit(w.panel);
    EXPECT_EQ(w.agent.EditMode, 1);
    EXPECT_FALSE(w.agent.NewRecord);
    EXPECT_EQ(w.identity->text(), QStringLiteral("Roof"));
}

TEST_F(AgentTest, ColumnFilterEnablesAndGreysFields) {
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.IncludeFields("2,3", w.panel); // Identity and cost
    EXPECT_EQ(focusNames(w.agent), (QStringList{"Identity", "cost"}));
    EXPECT_TRUE(w.identity->isEnabled());
    EXPECT_TRUE(w.cost->isEnabled());
    EXPECT_FALSE(w.noPanels->isEnabled());
    EXPECT_FALSE(w.meter->isEnabled());
    EXPECT_EQ(w.cost->Label()->palette().color(QPalette::WindowText), w.agent.LabelEnabled);
    EXPECT_FALSE(w.cost->Label()->font().strikeOut());
    EXPECT_EQ(w.noPanels->Label()->palette().color(QPalette::WindowText), w.agent.LabelDisabled);
    EXPECT_TRUE(w.noPanels->Label()->font().strikeOut());
    EXPECT_NE(w.agent.LabelEnabled, w.agent.LabelDisabled);

    PvWindow v;
    ASSERT_TRUE(v.agent.GetColDef(db, "pv", v.panel, QString()));
    v.agent.ExcludeFields("3,4", v.panel); // cost and noPanels
    EXPECT_EQ(focusNames(v.agent), (QStringList{"Identity", "installed", "hasBattery", "meterId", "notes",
                                                "gstRate", "supplier", "billDay"}));
    EXPECT_FALSE(v.cost->isEnabled());
    EXPECT_FALSE(v.noPanels->isEnabled());
    EXPECT_TRUE(v.identity->isEnabled());
    EXPECT_TRUE(v.noPanels->Label()->font().strikeOut());
    EXPECT_FALSE(v.identity->Label()->font().strikeOut());
    EXPECT_FALSE(v.agent.IncludeField(3));
    EXPECT_TRUE(v.agent.IncludeField(2));
}

TEST_F(AgentTest, NewLookupEntriesAreAddedOnlyWhenConfirmed) {
    RecordWindow w;
    auto* retailer = w.add_<TKorvelComboBox>("cb_", "retailer", 1);
    retailer->setLookupTable("retailer");
    retailer->setLookUpFieldName("name");
    w.agent.SqlSelect.sql = "SELECT COUNT(*) FROM retailer WHERE name = ?";
    w.agent.SqlLoad = "SELECT id, name FROM retailer ORDER BY name";
    LoadCombo(db, w.agent.SqlLoad, retailer);

    retailer->setEditText("AGL"); // known: nothing asked
    w.agent.SqlSelect.params = {retailer->currentText()};
    EXPECT_TRUE(w.agent.CheckComboItemInDatabase(db, retailer));
    EXPECT_TRUE(log.questions.empty());

    const QString typed = QStringLiteral("Bob's Power'); DELETE FROM retailer; --");
    retailer->setEditText(typed);
    w.agent.SqlSelect.params = {typed};
    EXPECT_FALSE(w.agent.CheckComboItemInDatabase(db, retailer)); // answered No
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text, typed + " is not in the database, do you wishj to add it now? Y/N");
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Record not found"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM retailer").toLongLong(), 1);

    log.answer(true);
    EXPECT_TRUE(w.agent.CheckComboItemInDatabase(db, retailer));
    EXPECT_EQ(
        w.agent.SqlInsert.literal(),
        QStringLiteral("INSERT INTO retailer(name) VALUES('Bob''s Power''); DELETE FROM retailer; --')"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM retailer").toLongLong(), 2);
    EXPECT_EQ(retailer->count(), 2);
    EXPECT_EQ(retailer->currentText(), typed);
    EXPECT_EQ(retailer->getId(), value("SELECT id FROM retailer WHERE name <> 'AGL'").toInt());
}

TEST_F(AgentTest, DatabaseDefaultsAndClearing) {
    PvWindow w;
    auto* editBox = new TKorvelEdit(&w.window);
    w.installed->setEditBox(editBox);
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.dailyEstKwh->setText("keep");
    w.agent.ShowDatabaseDefaults(w.panel);
    EXPECT_EQ(w.gstRate->text(), QStringLiteral("10"));
    EXPECT_EQ(w.supplier->currentText(), QString()); // a "NULL" default shows as empty
    EXPECT_EQ(w.supplier->lineEdit()->placeholderText(), QStringLiteral("Select or enter new"));
    EXPECT_EQ(w.dailyEstKwh->text(), QStringLiteral("keep")); // protected fields keep their value
    EXPECT_EQ(w.installed->date(), QDate::currentDate());
    EXPECT_FALSE(w.hasBattery->isChecked());

    w.installed->setSqlFormat("2011/06/14");
    ASSERT_FALSE(editBox->text().isEmpty());
    w.identity->setText("x");
    w.notes->setText("y");
    w.hasBattery->setChecked(true);
    w.meter->addItem("QB01");
    w.meter->setCurrentIndex(0);
    w.agent.ClearEdits(w.panel);
    EXPECT_TRUE(w.identity->text().isEmpty());
    EXPECT_TRUE(w.notes->text().isEmpty());
    EXPECT_FALSE(w.hasBattery->isChecked());
    EXPECT_TRUE(w.meter->currentText().isEmpty());
    EXPECT_EQ(w.meter->count(), 1); // the items stay
    EXPECT_TRUE(editBox->text().isEmpty());
    EXPECT_EQ(w.installed->date(), QDate::currentDate());
    w.agent.ClearEdits(w.panel, "-");
    EXPECT_EQ(w.identity->text(), QStringLiteral("-"));
    EXPECT_EQ(w.meter->currentText(), QStringLiteral("-"));
    EXPECT_TRUE(w.notes->text().isEmpty());
}

TEST_F(AgentTest, DescriptorValuesByName) {
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.agent.SetFieldValueByName("Identity", "Roof");
    EXPECT_EQ(w.agent.GetValueByFieldName("Identity"), QStringLiteral("Roof"));
    EXPECT_EQ(w.agent.GetValueByFieldName("identity"), QString()); // case-sensitive, unlike binding
    EXPECT_EQ(w.agent.GetIndexByFieldName("cost"), 2);
    EXPECT_EQ(w.agent.GetIndexByFieldName("nothing"), int(w.agent.Fields.size()));
    EXPECT_EQ(w.agent.GetDefaultFieldValue("GSTRATE"), QStringLiteral("10"));
    w.agent.ClearValues();
    EXPECT_EQ(w.agent.GetValueByFieldName("Identity"), QString());
    w.agent.ClearVectors();
    EXPECT_TRUE(w.agent.Fields.empty());
    EXPECT_TRUE(w.agent.FocusFields.empty());
}

TEST_F(AgentTest, EntryOrderFromTheControlsAlone) {
    RecordWindow w;
    auto* a = w.edit_("x", 0);
    auto* b = w.edit_("y", 1);
    b->setProtected(true);
    auto* c = w.edit_("z", 2);
    w.edit_("ignored", -1);
    w.agent.AssignEntryOrder(w.panel);
    ASSERT_EQ(w.agent.FocusFields.size(), 2u);
    EXPECT_EQ(w.agent.FocusFields[0]->Binding->Control, a);
    EXPECT_EQ(w.agent.FocusFields[1]->Binding->Control, c);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(c->isEnabled());
}

TEST_F(AgentTest, TitleAndTreeLevels) {
    QWidget window;
    auto* agent = new TKorvelAgent(&window);
    EXPECT_EQ(agent->ClassName, QStringLiteral("QWidget"));
    agent->setTitle("Ohmix - PV Details");
    EXPECT_TRUE(window.windowTitle().isEmpty());
    agent->CaptionIsTitle = true;
    agent->setTitle("Ohmix - PV Details");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ohmix - PV Details"));
    EXPECT_EQ(agent->FloatFormat(), QStringLiteral("##,###,##0.00"));

    QTreeWidgetItem root, child, grandchild;
    root.addChild(&child);
    child.addChild(&grandchild);
    EXPECT_EQ(TKorvelAgent::ParentNodeFromLevel(&grandchild, 0), &root);
    EXPECT_EQ(TKorvelAgent::ParentNodeFromLevel(&grandchild, 2), &grandchild);
    EXPECT_EQ(TKorvelAgent::ParentNodeFromLevel(&child, 2), nullptr);
    child.removeChild(&grandchild);
    root.removeChild(&child);
}

TEST_F(AgentTest, HintsAreSwitchedForTheBoundFields) {
    PvWindow w;
    ASSERT_TRUE(w.agent.GetColDef(db, "pv", w.panel, QString()));
    w.identity->setHint("The name of the installation");
    w.agent.HintBackgroundColor = QColor(10, 20, 30);
    w.agent.ShowHints(true, false);
    EXPECT_TRUE(w.identity->ShowHints());
    EXPECT_TRUE(w.meter->ShowHints());
    ASSERT_NE(w.identity->HintMemo(), nullptr);
    EXPECT_EQ(w.identity->HintBackColor(), QColor(10, 20, 30));
    EXPECT_FALSE(w.identity->ShowHint());
    EXPECT_TRUE(w.identity->toolTip().isEmpty());
    w.agent.DisableHints(true);
    EXPECT_EQ(w.identity->toolTip(), QStringLiteral("The name of the installation"));
    ASSERT_TRUE(ShowActive(w.window));
    w.identity->setFocus();
    EXPECT_TRUE(w.identity->HintMemo()->isVisible());
    EXPECT_EQ(w.identity->HintMemo()->palette().color(QPalette::Base), QColor(10, 20, 30));
}

} // namespace
