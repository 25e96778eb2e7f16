// The purge dialog on real controls against a real meter database: the meter and read cycle
// lists, the purge of one cycle's readings, a meter without cycles, and its modal run from the
// main window's Tools menu.
#include "core/Schema.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelListBox.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPurge.h"
#include "tests/support/ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ShellTest;

namespace {

class PurgeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        connectText = TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("purge")));
        TOdbcSession s;
        ASSERT_TRUE(s.open(connectText)) << s.lastError().toStdString();
        ASSERT_TRUE(CreateMeterReadingsSchema(s));
    }

    void exec(const QString& sql, const QVariantList& params = {}) {
        TOdbcSession s;
        ASSERT_TRUE(s.open(connectText));
        ASSERT_TRUE(s.exec(sql, params)) << sql.toStdString() << ": " << s.lastError().toStdString();
    }
    qint64 count(const QString& sql, const QVariantList& params = {}) {
        TOdbcSession s;
        EXPECT_TRUE(s.open(connectText));
        return s.value(sql, params).toLongLong();
    }
    qint64 addMeter(const QString& nmi, const QString& address) {
        exec(QStringLiteral("INSERT INTO meter(nmi, address) VALUES(?, ?)"), {nmi, address});
        return count(QStringLiteral("SELECT MAX(id) FROM meter"));
    }
    // A read cycle with readings imported, and its bill total.
    qint64 addCycle(qint64 meterId, const QString& from, const QString& to, int readings) {
        exec(QStringLiteral("INSERT INTO readCycle(nmiId, dateFrom, dateTo, recsImported, billTotal) "
                            "VALUES(?, ?, ?, ?, 123.45)"),
             {meterId, from, to, readings});
        const qint64 cycle = count(QStringLiteral("SELECT MAX(id) FROM readCycle"));
        for (int i = 0; i < readings; ++i)
            exec(QStringLiteral("INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh) "
                                "VALUES(?, ?, ?, ?, 0.5)"),
                 {meterId, cycle, from, QStringLiteral("%1:30").arg(i, 2, 10, QLatin1Char('0'))});
        return cycle;
    }

    void openDialog() {
        dialog.db.setDSNLessConnection(true);
        dialog.db.setConnectionString(connectText);
        dialog.db.setConnected(true);
        dialog.Load();
    }
    static QStringList items(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void choose(const QString& nmi) {
        dialog.cb_Nmi->setCurrentIndex(dialog.cb_Nmi->findText(nmi));
        emit dialog.cb_Nmi->activated(dialog.cb_Nmi->currentIndex());
    }

    QString connectText;
    MessageLog log;
    TfrmPurge dialog;
};

} // namespace

TEST_F(PurgeDialogTest, ListsMetersByNmiAndTheChosenMetersCyclesByEndDate) {
    const qint64 b = addMeter("QB02", "3/17 O'Connell St");
    addMeter("QB01", "1 First St");
    // Entered out of order: the list follows the end dates.
    const qint64 march = addCycle(b, "2021/03/01", "2021/03/31", 1);
    const qint64 january = addCycle(b, "2021/01/01", "2021/01/31", 1);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ohmix Purge Read Cycle Records"));
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(dialog.cb_Nmi->FieldName(), QStringLiteral("nmi"));
    EXPECT_EQ(dialog.te_Address->FieldName(), QStringLiteral("address"));
    EXPECT_EQ(dialog.lb_Cycle->FieldName(), QStringLiteral("cycle"));
    EXPECT_EQ(dialog.cb_Nmi->objectName(), QStringLiteral("cb_Nmi"));
    EXPECT_EQ(dialog.te_Address->objectName(), QStringLiteral("te_Address"));
    EXPECT_EQ(dialog.lb_Cycle->objectName(), QStringLiteral("lb_Cycle"));
    EXPECT_EQ(dialog.lbNmi->text(), QStringLiteral("NMI"));
    EXPECT_EQ(dialog.lbAddress->text(), QStringLiteral("Location"));
    EXPECT_EQ(dialog.lbCycle->text(), QStringLiteral("Read Cycles"));
    EXPECT_EQ(dialog.bnPurge->text(), QStringLiteral("Purge"));
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Close"));
    EXPECT_TRUE(dialog.te_Address->Protected());
    EXPECT_TRUE(dialog.te_Address->isReadOnly());

    openDialog();
    ASSERT_EQ(dialog.cb_Nmi->count(), 2);
    EXPECT_EQ(dialog.cb_Nmi->itemText(0), QStringLiteral("QB01"));
    EXPECT_EQ(dialog.te_Address->text(), QStringLiteral("1 First St")) << "the first meter is shown";
    EXPECT_EQ(dialog.lb_Cycle->count(), 0);

    choose(QStringLiteral("QB02"));
    EXPECT_EQ(dialog.te_Address->text(), QStringLiteral("3/17 O'Connell St"));
    EXPECT_EQ(items(dialog.lb_Cycle), (QStringList{"2021/01/01 to 2021/01/31", "2021/03/01 to 2021/03/31"}));
    EXPECT_EQ(dialog.lb_Cycle->RecordIds(), (std::vector<int>{int(january), int(march)}));
    EXPECT_EQ(dialog.lb_Cycle->currentRow(), 0);
}

TEST_F(PurgeDialogTest, AConnectionThatFailsIsShownAndTheListsStayEmpty) {
    dialog.db.setDSNLessConnection(false);
    dialog.db.setDatasourceName(QStringLiteral("notRegistered"));
    dialog.db.setConnected(true);
    dialog.Load();
    EXPECT_EQ(dialog.cb_Nmi->count(), 0);
    EXPECT_EQ(dialog.lb_Cycle->count(), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(log.messages[0].text.contains(QStringLiteral("notRegistered")))
        << log.messages[0].text.toStdString();
}

TEST_F(PurgeDialogTest, PurgeAsksThenDeletesOnlyThatCyclesReadingsAndKeepsTheCycle) {
    const qint64 meter = addMeter("QB01", "1 First St");
    const qint64 january = addCycle(meter, "2021/01/01", "2021/01/31", 3);
    const qint64 february = addCycle(meter, "2021/02/01", "2021/02/28", 2);
    openDialog();
    dialog.lb_Cycle->setCurrentRow(1);

    log.answers = {false};
    dialog.bnPurge->click();
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].text,
              QStringLiteral(
                  "Are you sure you want to purge all readings for period 2021/02/01 to 2021/02/28\r\n\r\n"
                  "If you do purge these records, you can re import them at a later stage if you have the "
                  "import data file(s)\r\n\rDo you wish to continue Y/N"));
    EXPECT_EQ(log.questions[0].caption, QStringLiteral("Purge Readings"));
    EXPECT_EQ(log.questions[0].icon, MessageIcon::Question);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), 5) << "No purges nothing";

    log.answers = {true};
    dialog.bnPurge->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings WHERE periodId = ?", {february}), 0);
    EXPECT_EQ(count("SELECT recsImported FROM readCycle WHERE id = ?", {february}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM readCycle WHERE id = ? AND billTotal = 123.45", {february}), 1)
        << "the cycle and its bill stay";
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings WHERE periodId = ?", {january}), 3);
    EXPECT_EQ(count("SELECT recsImported FROM readCycle WHERE id = ?", {january}), 3);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Purge Readings"));
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Information);
    EXPECT_TRUE(log.messages[0].text.contains(QLatin1String("2 reading(s)")));
    // The lists stay as they were.
    EXPECT_EQ(dialog.lb_Cycle->count(), 2);
    EXPECT_EQ(dialog.lb_Cycle->currentRow(), 1);
}

TEST_F(PurgeDialogTest, APurgeTheDatabaseRefusesChangesNothingAndIsReported) {
    const qint64 meter = addMeter("QB01", "1 First St");
    const qint64 cycle = addCycle(meter, "2021/01/01", "2021/01/31", 2);
    // The second change fails: the readings deleted by the first must come back.
    exec("CREATE TRIGGER keep_count BEFORE UPDATE OF recsImported ON readCycle BEGIN "
         "SELECT RAISE(ABORT, 'count is kept'); END");
    openDialog();
    log.answers = {true};
    dialog.bnPurge->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings WHERE periodId = ?", {cycle}), 2);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
}

TEST_F(PurgeDialogTest, AMeterWithoutCyclesLeavesTheListEmptyAndPurgeDoesNothing) {
    const qint64 other = addMeter("QB02", "2 Second St");
    addCycle(other, "2021/01/01", "2021/01/31", 2);
    addMeter("QB01", "1 First St");
    openDialog();
    ASSERT_EQ(dialog.cb_Nmi->currentText(), QStringLiteral("QB01"));
    EXPECT_EQ(dialog.lb_Cycle->count(), 0);
    dialog.bnPurge->click();
    EXPECT_TRUE(log.questions.empty());
    EXPECT_TRUE(log.messages.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM readings"), 2);

    // A meter with cycles, then back to one without: the old cycles do not linger.
    choose(QStringLiteral("QB02"));
    EXPECT_EQ(dialog.lb_Cycle->count(), 1);
    choose(QStringLiteral("QB01"));
    EXPECT_EQ(dialog.lb_Cycle->count(), 0);
    dialog.bnPurge->click();
    EXPECT_TRUE(log.questions.empty());
}

TEST(PurgeFromMainWindowTest, ToolsItemRunsTheDialogModallyAndForgetsItAfterwards) {
    resetStores();
    MessageLog log;
    TfrmMain main(AppFolders::ForApplicationFolder(newAppFolder()));
    main.show();
    main.findChild<QAction*>(QStringLiteral("mnuUseSample"))->trigger(); // a database with meters and cycles
    QAction* purge = main.findChild<QAction*>(QStringLiteral("PurgeReadCycles1"));
    ASSERT_NE(purge, nullptr);
    ASSERT_TRUE(purge->isEnabled());

    QString title;
    int meters = -1;
    bool known = false;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TfrmPurge*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            meters = dialog->cb_Nmi->count();
            known = main.purgeDialog() == dialog;
            dialog->Button1->click();
        }
    });
    purge->trigger();
    EXPECT_EQ(title, QStringLiteral("Ohmix Purge Read Cycle Records"));
    EXPECT_EQ(meters, main.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM meter")));
    EXPECT_GT(meters, 0);
    EXPECT_TRUE(known) << "the main window refers to the open dialog";
    EXPECT_EQ(main.purgeDialog(), nullptr);
    EXPECT_TRUE(main.findChildren<TfrmPurge*>().isEmpty()) << "freed after use";
    EXPECT_TRUE(log.messages.empty());
    resetStores();
}
