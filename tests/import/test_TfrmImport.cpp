// The import window on real controls and a real database: both modes, a run with its progress,
// Cancel, the stops and refusals, the last-day rule, the weather import with its SQL file, and
// the main window's commands that open the windows.
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "import/TfrmPeakTime.h"
#include "shell/TfrmMain.h"
#include "tests/import/ImportFileFixture.h"
#include "tests/import/ImportWindowsSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace ImportWindowsTest;

namespace {

const QRegularExpression kClock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));

QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString uniqueName(const QString& stem) {
    static int n = 0;
    return QStringLiteral("%1-%2.nem.csv").arg(stem).arg(++n);
}

class ImportWindow : public WindowFixture {
protected:
    void expectIdle(TfrmImport& w) {
        EXPECT_TRUE(w.bnBegin->isEnabled());
        EXPECT_TRUE(w.bnExit->isEnabled());
        EXPECT_TRUE(w.chSaveSql->isEnabled());
        EXPECT_FALSE(w.bnCancel->isEnabled());
        EXPECT_TRUE(w.mayClose());
        EXPECT_FALSE(w.running());
    }
    int readingsOf(const QString& nmi) {
        return mainDb.GetIntValue(
            QStringLiteral(
                "SELECT COUNT(*) FROM readings WHERE meterId = (SELECT id FROM meter WHERE nmi = '%1')")
                .arg(nmi));
    }
    QString recordFile() const { return folders.sqlOutputFolder + QStringLiteral("read.sql"); }
};

TEST_F(ImportWindow, BothModesShowTheirCaptionControlsAndStartingState) {
    ASSERT_TRUE(exec(QStringLiteral("INSERT INTO meter(id, nmi, address) VALUES(5, 'NMI-B', 'Zed Street')")));
    ASSERT_TRUE(
        exec(QStringLiteral("INSERT INTO meter(id, nmi, address) VALUES(6, 'NMI-A', 'Acacia Road')")));
    struct Case {
        int mode;
        const char* caption;
        bool meterList;
        QStringList meters; // in the list's order (by address)
    };
    const Case cases[] = {
        {TfrmImport::MeterMode, "Ohmix -  Import Meter Data", true, {"NMI-A", "NMI-B"}},
        {TfrmImport::WeatherMode, "Ohmix -  Import Weather Data", false, {}},
    };
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"ch_LetMeChoose", "Let me chose NMI for import."},
        {"chSaveSql", "Save action to SQL file."},
        {"bnBegin", "Begin"},
        {"bnCancel", "Cancel"},
        {"bnExit", "Exit"},
        {"lbNoLines", "Records to import: "},
        {"lbTime", "Approx time to complete process:"},
        {"lbStart", "0:00"},
        {"lbEnd", "0:00"},
        {"lbNote", "Please note that importing large volumes of data will take some time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TfrmImport w(context, c.mode);
        EXPECT_EQ(w.windowTitle(), QLatin1String(c.caption));
        for (const auto& t : texts) {
            auto* control = w.findChild<QWidget*>(QLatin1String(t.name));
            ASSERT_NE(control, nullptr) << t.name;
            EXPECT_EQ(control->property("text").toString(), QLatin1String(t.text)) << t.name;
        }
        for (const char* name : {"cb_NmiNumbers", "te_CycleDateFrom", "te_CycleDateTo", "dte_CycleDateFrom",
                                 "dte_CycleDateTo", "pb", "sb", "t"})
            EXPECT_NE(w.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
        EXPECT_TRUE(w.ch_LetMeChoose->isChecked());
        EXPECT_TRUE(w.chSaveSql->isChecked());
        EXPECT_TRUE(w.bnBegin->isEnabled());
        EXPECT_TRUE(w.bnExit->isEnabled());
        EXPECT_FALSE(w.bnCancel->isEnabled());
        EXPECT_TRUE(w.mayClose());
        EXPECT_TRUE(w.sb->isHidden()) << "the status bar shows once a run starts";
        EXPECT_TRUE(w.te_CycleDateFrom->text().isEmpty());
        EXPECT_TRUE(w.te_CycleDateFrom->isReadOnly());
        EXPECT_TRUE(w.te_CycleDateTo->isReadOnly());
        EXPECT_TRUE(kClock.match(w.lbTTime->text()).hasMatch()) << w.lbTTime->text().toStdString();
        EXPECT_EQ(w.t->interval(), 1000);
        EXPECT_TRUE(w.t->isActive());
        EXPECT_EQ(w.cb_NmiNumbers->isEnabled(), c.meterList);
        QStringList items;
        for (int i = 0; i < w.cb_NmiNumbers->count(); ++i)
            items << w.cb_NmiNumbers->itemText(i);
        EXPECT_EQ(items, c.meters);
        if (c.meterList) {
            EXPECT_EQ(w.cb_NmiNumbers->currentIndex(), 0);
            EXPECT_EQ(w.cb_NmiNumbers->getId(), 6);
        }
        EXPECT_FALSE(w.importLastDay()) << "the last day is left out unless a rule says otherwise";
    }
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(ImportWindow, RunShowsProgressRefusesToCloseMeanwhileAndEndsIdle) {
    const QDate first(2021, 11, 15);
    const QString file =
        writeImportFile(uniqueName(QStringLiteral("run")), QStringLiteral("NMI1000001"), first, 60);
    TfrmImport w(context, TfrmImport::MeterMode);
    w.show();
    w.setProgressIntervalMs(0);
    std::vector<int> shown;
    bool checkedDuringRun = false;
    QObject::connect(w.pb, &QProgressBar::valueChanged, [&](int value) {
        if (!w.running() || value == 0)
            return;
        shown.push_back(value);
        if (checkedDuringRun || shown.size() < 2)
            return;
        checkedDuringRun = true;
        EXPECT_FALSE(w.bnBegin->isEnabled());
        EXPECT_FALSE(w.bnExit->isEnabled());
        EXPECT_FALSE(w.chSaveSql->isEnabled());
        EXPECT_TRUE(w.bnCancel->isEnabled());
        EXPECT_FALSE(w.mayClose());
        EXPECT_TRUE(w.sb->isVisible());
        EXPECT_EQ(w.lbNoLines->text(), QStringLiteral("No records to import: 2832"));
        EXPECT_TRUE(w.lbTime->text().startsWith(QLatin1String("Approx time to complete process: ")));
        EXPECT_TRUE(w.lbTime->text().endsWith(QLatin1String(" Minutes.")));
        w.close();
        w.reject();
        EXPECT_TRUE(w.isVisible()) << "closing is refused while a run is going";
    });
    w.BeginWith(file);

    EXPECT_TRUE(checkedDuringRun);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 2880); // a new meter keeps its last day
    EXPECT_GE(shown.size(), 3u) << "progress is shown as the run goes, not only at its end";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 2880);
    EXPECT_EQ(readingsOf(QStringLiteral("NMI1000001")), 2880);

    EXPECT_EQ(w.te_CycleDateFrom->text(), KorvelSql::ShortDateText(first));
    EXPECT_EQ(w.te_CycleDateTo->text(), KorvelSql::ShortDateText(first.addDays(59)));
    EXPECT_EQ(w.dte_CycleDateTo->date(), first.addDays(59));
    EXPECT_EQ(w.statusPanelText(0), QStringLiteral("Reading"));
    EXPECT_EQ(w.statusPanelText(1), QStringLiteral("2880"));
    EXPECT_EQ(w.statusPanelText(2), QStringLiteral("Saved"));
    EXPECT_EQ(w.statusPanelText(3), QStringLiteral("2880"));
    EXPECT_EQ(w.statusPanelText(4), QStringLiteral("2880 readings imported."));
    EXPECT_EQ(w.lbTime->text(), QStringLiteral("Approx time to complete process: 0 Minutes."));
    EXPECT_TRUE(kClock.match(w.lbStart->text()).hasMatch());
    EXPECT_TRUE(kClock.match(w.lbEnd->text()).hasMatch());
    EXPECT_EQ(w.pb->value(), 0);
    expectIdle(w);
    EXPECT_TRUE(log.messages.empty());

    // The database was copied first, and the statements were recorded.
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(backups().first().startsWith(QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd_"))));
    const QStringList record = fileLines(recordFile());
    ASSERT_EQ(record.size(), 2880);
    EXPECT_TRUE(record.first().startsWith(QLatin1String("INSERT INTO Readings (meterId,   periodId,")));
    EXPECT_TRUE(record.first().endsWith(QLatin1Char(';')));

    w.bnExit->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ImportWindow, CancelAnsweredYesUndoesTheRunAndNoLetsItFinish) {
    struct Case {
        bool yes;
        int stored;
    };
    const Case cases[] = {{true, 0}, {false, 240}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yes ? "Yes" : "No");
        const QString nmi = QStringLiteral("NMI20%1").arg(++n);
        // The file's NMI picks its meter, which leaves its last day out.
        ASSERT_TRUE(exec(
            QStringLiteral("INSERT INTO meter(nmi, address, excludeLastDay) VALUES('%1', 'A', 1)").arg(nmi)));
        const QString file =
            writeImportFile(uniqueName(QStringLiteral("cancel")), nmi, QDate(2022, 1, 1 + 10 * n), 6);
        log.questions.clear();
        log.answers = {c.yes};
        TfrmImport w(context, TfrmImport::MeterMode);
        w.ch_LetMeChoose->setChecked(false);
        w.setProgressIntervalMs(0);
        QTimer clicker;
        clicker.setInterval(0);
        QObject::connect(&clicker, &QTimer::timeout, [&]() {
            if (w.bnCancel->isEnabled()) {
                clicker.stop();
                w.bnCancel->click();
            }
        });
        clicker.start();
        w.BeginWith(file);

        ASSERT_EQ(log.questions.size(), 1u);
        EXPECT_EQ(log.questions[0].text,
                  QStringLiteral("Interupting the import operation will undo any action that was done on the "
                                 "database.\r\nAre you sure you want to cancel? Y/N"));
        EXPECT_EQ(log.questions[0].caption, QStringLiteral("Cancel Import"));
        EXPECT_EQ(log.questions[0].icon, MessageIcon::Warning);
        EXPECT_EQ(readingsOf(nmi), c.stored);
        // The read cycle stays either way; a cancelled one can be imported again.
        EXPECT_EQ(mainDb.getFieldValuesList(
                      QStringLiteral("SELECT COUNT(*), MAX(recsImported) FROM readCycle WHERE nmiId = "
                                     "(SELECT id FROM meter WHERE nmi = '%1')")
                          .arg(nmi),
                      2),
                  (QStringList{QStringLiteral("1"), QString::number(c.stored)}));
        EXPECT_EQ(fileLines(recordFile()).size(), c.stored)
            << "the record holds only statements that took effect";
        expectIdle(w);
        EXPECT_TRUE(log.messages.empty());

        if (c.yes) {
            EXPECT_TRUE(w.statusPanelText(4).contains(QLatin1String("cancelled")));
            w.BeginWith(file); // no Cancel this time
            EXPECT_EQ(readingsOf(nmi), 240);
            EXPECT_EQ(log.questions.size(), 1u);
        }
        // Cancel of an idle window asks nothing.
        w.bnCancelClick();
        EXPECT_EQ(log.questions.size(), 1u);
    }
}

TEST_F(ImportWindow, SecondImportOfTheSameCycleStopsWithItsMessage) {
    const QString file = writeImportFile(uniqueName(QStringLiteral("twice")), QStringLiteral("NMI3000001"),
                                         QDate(2022, 5, 1), 3);
    TfrmImport w(context, TfrmImport::MeterMode);
    w.BeginWith(file);
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 144);
    ASSERT_TRUE(log.messages.empty());

    w.BeginWith(file);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral("Readings have already been imported for the selected read cycle"));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Stop"));
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 144);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readCycle")), 1);
    expectIdle(w);
}

TEST_F(ImportWindow, RefusalsAndFailuresAreShownAndStoreNoReading) {
    ASSERT_TRUE(exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON readings WHEN NEW.pollDate = '2022/07/03' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const auto badDay = [](int line, QString text) {
        return line == 60 ? text.replace(QRegularExpression(QStringLiteral("^([^,]*),[^,]*,")),
                                         QStringLiteral("\\1,31/02/2022,"))
                          : text;
    };
    struct Case {
        const char* what;
        QString file;
        const char* caption;
        QString text; // the whole text, or a part of it
        bool wholeText;
        MessageIcon icon;
        bool backedUp;
    };
    const Case cases[] = {
        {"a NEM12 file instead of an import file",
         TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_actual_interval.csv")), "Bad Format.",
         QStringLiteral(
             "This does not appear to be a valid file format.\r\nReason could be that it was created in an "
             "earlier version of Ohmix,\r\nor it is not in the correct format required."),
         true, MessageIcon::Information, false},
        {"a day that is not a date",
         writeImportFile(uniqueName(QStringLiteral("badday")), QStringLiteral("NMI4000001"),
                         QDate(2022, 6, 1), 3, {}, badDay),
         "Bad Format.", QStringLiteral("Line 60"), false, MessageIcon::Error, true},
        {"a reading the database refuses",
         writeImportFile(uniqueName(QStringLiteral("refused")), QStringLiteral("NMI4000002"),
                         QDate(2022, 7, 1), 4),
         "Import Meter Data", QStringLiteral("line 101"), false, MessageIcon::Error, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.messages.clear();
        const int backupsBefore = int(backups().size());
        TfrmImport w(context, TfrmImport::MeterMode);
        w.BeginWith(c.file);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].caption, QLatin1String(c.caption));
        if (c.wholeText) {
            EXPECT_EQ(log.messages[0].text, c.text);
        } else {
            EXPECT_TRUE(log.messages[0].text.contains(c.text)) << log.messages[0].text.toStdString();
        }
        EXPECT_EQ(log.messages[0].icon, c.icon);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 0);
        EXPECT_EQ(int(backups().size()) - backupsBefore, c.backedUp ? 1 : 0);
        expectIdle(w);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter WHERE nmi = 'VABD000163'")), 0)
        << "a file that is not an import file adds no meter";
}

TEST_F(ImportWindow, LastDayFollowsTheImportedMetersSettingOrTheAnswer) {
    // A meter listed first, which no case's file names: the file's NMI must pick its own meter.
    ASSERT_TRUE(exec(
        QStringLiteral("INSERT INTO meter(nmi, address, excludeLastDay) VALUES('LISTED-FIRST', 'AAA', 0)")));
    struct Case {
        const char* what;
        bool letMeChoose;
        int excludeLastDay; // -1: the meter does not exist yet
        std::deque<bool> answers;
        size_t questions;
        int stored;
    };
    const Case cases[] = {
        // As the meter the import creates for it (and as ohmix-cli), without a question.
        {"unknown meter", false, -1, {}, 0, 144},
        {"meter that imports its last day", false, 0, {}, 0, 144},
        {"meter that leaves its last day out", false, 1, {}, 0, 96},
        {"meter chosen in the list without a click", true, 0, {}, 0, 96},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString nmi = QStringLiteral("NMI50%1").arg(++n);
        if (c.excludeLastDay >= 0) {
            ASSERT_TRUE(exec(
                QStringLiteral("INSERT INTO meter(nmi, address, excludeLastDay) VALUES('%1', 'ZZZ%2', %3)")
                    .arg(nmi)
                    .arg(n)
                    .arg(c.excludeLastDay)));
        }
        const QString file =
            writeImportFile(uniqueName(QStringLiteral("lastday")), nmi, QDate(2022, 8, 1 + 4 * n), 3);
        log.questions.clear();
        log.answers = c.answers;
        TfrmImport w(context, TfrmImport::MeterMode);
        w.ch_LetMeChoose->setChecked(c.letMeChoose);
        if (c.letMeChoose)
            w.cb_NmiNumbers->setCurrentIndex(w.cb_NmiNumbers->GetIndexByValue(nmi)); // no click
        w.BeginWith(file);
        ASSERT_EQ(log.questions.size(), c.questions);
        EXPECT_EQ(readingsOf(nmi), c.stored);
        EXPECT_EQ(count(QStringLiteral(
                      "SELECT COUNT(*) FROM readings WHERE periodId = (SELECT MAX(id) FROM readCycle)")),
                  c.stored);
        EXPECT_TRUE(log.messages.empty());
    }
    EXPECT_EQ(readingsOf(QStringLiteral("LISTED-FIRST")), 0);

    // Picking a meter in the list applies that meter's setting.
    ASSERT_TRUE(exec(
        QStringLiteral("INSERT INTO meter(nmi, address, excludeLastDay) VALUES('PICK-KEEP', 'BBB', 1)")));
    ASSERT_TRUE(
        exec(QStringLiteral("INSERT INTO meter(nmi, address, excludeLastDay) VALUES('PICK-ALL', 'BBC', 0)")));
    TfrmImport w(context, TfrmImport::MeterMode);
    w.show();
    w.cb_NmiNumbers->setFocus();
    w.cb_NmiNumbers->setCurrentIndex(w.cb_NmiNumbers->GetIndexByValue(QStringLiteral("LISTED-FIRST")));
    QTest::keyClick(w.cb_NmiNumbers, Qt::Key_Down);
    ASSERT_EQ(w.cb_NmiNumbers->currentText(), QStringLiteral("PICK-KEEP"));
    EXPECT_FALSE(w.importLastDay());
    QTest::keyClick(w.cb_NmiNumbers, Qt::Key_Down);
    ASSERT_EQ(w.cb_NmiNumbers->currentText(), QStringLiteral("PICK-ALL"));
    EXPECT_TRUE(w.importLastDay());
    QTest::keyClick(w.cb_NmiNumbers, Qt::Key_Up);
    EXPECT_FALSE(w.importLastDay());
}

// A new meter left the last day out while an existing one with the default setting kept it. On an
// empty database (nothing to choose in the list) the run creates the file's meter and follows its
// setting, as ohmix-cli does; the next cycle of that meter imports the same days.
TEST_F(ImportWindow, AMeterTheRunCreatesImportsTheDaysItWillImportNextTime) {
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter")), 0);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const QString file = writeImportFile(uniqueName(QStringLiteral("newmeter")),
                                             QStringLiteral("NMI7000001"), QDate(2023, 3, 1 + 5 * cycle), 3);
        TfrmImport w(context, TfrmImport::MeterMode);
        // The first time the list is empty; the second time the file's NMI picks the meter the first made.
        ASSERT_EQ(w.cb_NmiNumbers->count(), cycle);
        w.ch_LetMeChoose->setChecked(cycle == 0);
        w.BeginWith(file);
        EXPECT_TRUE(log.questions.empty());
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(count(QStringLiteral(
                      "SELECT COUNT(*) FROM readings WHERE periodId = (SELECT MAX(id) FROM readCycle)")),
                  144);
    }
}

TEST_F(ImportWindow, WeatherFileIsImportedOnceAndItsStatementsGoToTheChosenFile) {
    const QString sqlFile = folders.exeFolder + QStringLiteral("weather-record.sql");
    const QString month = TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv"));
    TfrmImport w(context, TfrmImport::WeatherMode);
    {
        WhenModalShows<QFileDialog> save([&](QFileDialog* d) { chooseFile(d, sqlFile); });
        w.BeginWith(month);
        EXPECT_TRUE(save.seen());
    }
    const int days = count(QStringLiteral("SELECT COUNT(*) FROM weather"));
    EXPECT_EQ(days, 31);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Import Weather Data"));
    EXPECT_EQ(log.messages[0].text, QStringLiteral("%1 day(s) imported.").arg(days));
    EXPECT_EQ(w.lbNoLines->text(), QStringLiteral("No records to import: 31"));
    EXPECT_EQ(TfrmImport::WeatherSqlFile(), sqlFile);
    QStringList record = fileLines(sqlFile);
    ASSERT_EQ(record.size(), days);
    EXPECT_TRUE(record.first().startsWith(QLatin1String("INSERT INTO weather(Date,MinC,MaxC,")));
    expectIdle(w);
    EXPECT_FALSE(w.cb_NmiNumbers->isEnabled());

    // The same days again (the bureau's Latin-1 copy): nothing new, no save dialog, the record kept.
    log.messages.clear();
    {
        WhenModalShows<QFileDialog> save([](QFileDialog* d) { d->reject(); }, 500);
        w.BeginWith(TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.latin1-crlf.csv")));
        EXPECT_FALSE(save.seen());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM weather")), days);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral("0 day(s) imported, %1 day(s) already in the database skipped.").arg(days));
    EXPECT_EQ(fileLines(sqlFile).size(), days);

    // New days with the save dialog cancelled: the file chosen before is used.
    log.messages.clear();
    {
        WhenModalShows<QFileDialog> save([](QFileDialog* d) { d->reject(); });
        w.BeginWith(TestHome::testData(QStringLiteral("import/weather_short_header.csv")));
        EXPECT_TRUE(save.seen());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM weather")), days + 2);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("2 day(s) imported."));
    record = fileLines(sqlFile);
    ASSERT_EQ(record.size(), 2);
    EXPECT_TRUE(record.first().contains(QLatin1String("'2022/01/01'")));
    EXPECT_EQ(backups().size(), 3) << "every run copies the database first";
    expectIdle(w);
}

// A weather file that holds no weather, or a day line that does not fit the columns, is refused
// before the database is copied or changed.
TEST_F(ImportWindow, WeatherFileThatDoesNotFitIsRefusedBeforeTheCopy) {
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"empty.csv", "\"empty.csv\" is empty"},
        {"decimal_comma.csv", "decimal_comma.csv, line 4: the day line has 23 fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        log.messages.clear();
        TfrmImport w(context, TfrmImport::WeatherMode);
        w.chSaveSql->setChecked(false);
        w.BeginWith(TestHome::testData(QStringLiteral("import/weather/") + QLatin1String(c.file)));
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].caption, QStringLiteral("Import Weather Data"));
        EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(log.messages[0].text.contains(QLatin1String(c.says)))
            << log.messages[0].text.toStdString();
        EXPECT_TRUE(log.messages[0].text.endsWith(QLatin1String("No day of this file was imported.")));
        expectIdle(w);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
    EXPECT_TRUE(backups().isEmpty()) << "a refused file is not worth a copy of the database";
}

TEST_F(ImportWindow, BothModesStoreNothingWhenTheDatabaseCannotBeCopiedFirst) {
    // A plain file where the backups folder belongs: no copy can be taken there.
    ASSERT_TRUE(backups().isEmpty());
    ASSERT_TRUE(QDir(folders.backupsFolder).removeRecursively());
    QFile blocker(QDir::cleanPath(folders.backupsFolder));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        TfrmImport::Mode mode;
        QString file;
        const char* caption;
        const char* table;
    };
    const Case cases[] = {
        {TfrmImport::MeterMode,
         writeImportFile(uniqueName(QStringLiteral("nocopy")), QStringLiteral("NMI5000001"),
                         QDate(2022, 8, 1), 3),
         "Import Meter Data", "readings"},
        {TfrmImport::WeatherMode, TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")),
         "Import Weather Data", "weather"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        log.messages.clear();
        TfrmImport w(context, c.mode);
        w.chSaveSql->setChecked(false);
        w.BeginWith(c.file);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].caption, QLatin1String(c.caption));
        EXPECT_TRUE(log.messages[0].text.startsWith(
            QLatin1String("The database could not be backed up before the import, so nothing was imported.")))
            << log.messages[0].text.toStdString();
        EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.table))), 0);
        expectIdle(w);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM meter")), 0) << "no meter is added before the copy";
}

TEST_F(ImportWindow, TickingSaveToSqlAsksForTheFileOnlyInWeatherMode) {
    const QString sqlFile = folders.exeFolder + QStringLiteral("ticked.sql");
    struct Case {
        int mode;
        bool dialog;
    };
    for (const Case& c : {Case{TfrmImport::MeterMode, false}, Case{TfrmImport::WeatherMode, true}}) {
        SCOPED_TRACE(c.mode);
        TfrmImport::setWeatherSqlFile(QString());
        TfrmImport w(context, c.mode);
        w.show();
        WhenModalShows<QFileDialog> save([&](QFileDialog* d) { chooseFile(d, sqlFile); }, 500);
        w.chSaveSql->click(); // untick: nothing to ask
        EXPECT_FALSE(w.chSaveSql->isChecked());
        w.chSaveSql->click();
        EXPECT_TRUE(w.chSaveSql->isChecked());
        QTest::qWait(100);
        EXPECT_EQ(save.seen(), c.dialog);
        EXPECT_EQ(TfrmImport::WeatherSqlFile(), c.dialog ? sqlFile : QString());
    }
}

TEST_F(ImportWindow, MainWindowCommandsOpenTheWindowsOnTheDatabaseInUse) {
    ShellTest::resetStores();
    TfrmMain main(folders);
    main.show();
    const QString meterFile = writeImportFile(uniqueName(QStringLiteral("menu")),
                                              QStringLiteral("NMI6000001"), QDate(2023, 2, 1), 3);
    const QString weatherFile = TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv"));
    struct Case {
        const char* item;
        const char* caption;
        QString file; // imported in the window that opens
    };
    const Case cases[] = {
        {"mnuImportCsv", "Ohmix -  Import Meter Data", meterFile},
        {"ImportWeatherDatafromBOMCSVfile1", "Ohmix -  Import Weather Data", weatherFile},
        {"mnuRaw", "Ohmix - NEM12 to Ohmix Conversion ", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* item = main.findChild<QAction*>(QLatin1String(c.item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isEnabled());
        QString caption;
        QString database;
        bool dualRate = false;
        bool handled = false;
        WhenModalShows<QDialog> watcher([&](QDialog* d) {
            if (handled)
                return;
            handled = true;
            caption = d->windowTitle();
            if (auto* frm = qobject_cast<TfrmImport*>(d)) {
                database = frm->db().DatabaseName();
                frm->chSaveSql->setChecked(false);
                frm->BeginWith(c.file);
            }
            if (auto* frm = qobject_cast<TfrmPeakTime*>(d)) {
                frm->ch_DualRate->setChecked(true);
                TImport import;
                frm->CollectImport(import); // refused for want of dates, but the flag is handed over first
                dualRate = main.startUp().DualRateMeter;
            }
            d->findChild<QPushButton*>(QStringLiteral("bnExit"))->click();
        });
        item->trigger();
        EXPECT_TRUE(watcher.seen());
        EXPECT_EQ(caption, QLatin1String(c.caption));
        if (qstrcmp(c.item, "mnuRaw") == 0) {
            EXPECT_TRUE(dualRate);
        } else {
            EXPECT_EQ(database, folders.workingDatabaseFile);
        }
    }
    // Both imports went into the working database through its data source, each after a copy of it.
    EXPECT_EQ(main.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM readings")), 144);
    EXPECT_EQ(main.db().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 31);
    EXPECT_EQ(backups().size(), 2);
}

} // namespace
