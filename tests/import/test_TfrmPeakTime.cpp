// The NEM12 conversion dialog on real controls: its time lists and the boundaries they give, the
// dual-rate and rate-change boxes, the required dates, the settings it keeps, and the conversion
// that opens the import window on the file it wrote.
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelMemo.h"
#include "import/TfrmPeakTime.h"
#include "tests/import/ImportWindowsSupport.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace ImportWindowsTest;

namespace {

QString setting(const QString& name) {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
        .value(QStringLiteral("ohmix/") + name)
        .toString();
}

// Chooses a time by its text; last: the later of two equal entries ("12:00 pm" is noon and midnight).
void choose(TKorvelComboBox* list, const QString& time, bool last = false) {
    int index = -1;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == time) {
            index = i;
            if (!last)
                break;
        }
    }
    ASSERT_GE(index, 0) << time.toStdString();
    list->setCurrentIndex(index);
}

class PeakTimeDialog : public WindowFixture {
protected:
    void SetUp() override {
        ShellTest::resetStores();
        WindowFixture::SetUp();
    }
    void setCycle(TfrmPeakTime& w, const QDate& from, const QDate& to) {
        w.dte_CycleDateFrom->setDate(from);
        w.dte_CycleDateTo->setDate(to);
    }
    QStringList exported() const { return QDir(folders.csvExportFolder).entryList(QDir::Files); }
};

TEST_F(PeakTimeDialog, ShowsItsControlsAndTimeListsWithNothingChosen) {
    TfrmPeakTime w(context);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ohmix - NEM12 to Ohmix Conversion "));
    const struct {
        TKorvelComboBox* list;
        const char* name;
        const char* hint;
    } lists[] = {
        {w.cb_PeakStart, "cb_PeakStart", "Enter the peak start time"},
        {w.cb_PeakEnd, "cb_PeakEnd", "Enter the peak end time"},
        {w.cb_ShoulderStart, "cb_ShoulderStart", "Enter the shoulder start time"},
        {w.cb_ShoulderEnd, "cb_ShoulderEnd", "Enter the shoulder end time"},
        {w.cb_OffPeakStart, "cb_OffPeakStart", "Enter the off peak start time"},
        {w.cb_OffPeakEnd, "cb_OffPeakEnd", "Enter the off peak end time"},
    };
    // Every half hour of the day in order, midnight last; noon and 11 am are there.
    const QStringList entries = TfrmPeakTime::TimeListEntries();
    ASSERT_EQ(entries.size(), 49);
    const struct {
        int position;
        const char* text;
    } expected[] = {{0, "12:00 am"},  {1, "12:30 am"},  {14, "7:00 am"},  {21, "10:30 am"},
                    {22, "11:00 am"}, {23, "11:30 am"}, {24, "12:00 pm"}, {25, "12:30 pm"},
                    {26, "1:00 pm"},  {46, "11:00 pm"}, {47, "11:30 pm"}, {48, "12:00 pm"}};
    for (const auto& e : expected)
        EXPECT_EQ(entries[e.position], QLatin1String(e.text)) << e.position;
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.list->objectName(), QLatin1String(l.name));
        QStringList items;
        for (int i = 0; i < l.list->count(); ++i)
            items << l.list->itemText(i);
        EXPECT_EQ(items, entries);
        EXPECT_EQ(l.list->currentIndex(), -1) << "nothing is chosen on first use";
        EXPECT_EQ(l.list->toolTip(), QLatin1String(l.hint));
    }
    const struct {
        const char* name;
        const char* tip;
        bool enabled;
    } dates[] = {
        {"dte_CycleDateFrom", "Enter the start date of billing cycle", true},
        {"dte_CycleDateTo", "Enter the end date of the billing cycle", true},
        {"dte_RateChange1From", "Enter the start date of the first rate change", false},
        {"dte_RateChange1To", "Enter the end date of the first rate change", false},
        {"dte_RateChange2From", "Enter the start date of the second rate change", false},
        {"dte_RateChange2To", "Enter the end date of the second rate change", false},
        {"ch_RateChange1", "Check this if there is a rate change", true},
        {"ch_RateChange2", "Check this if there is a second rate change", true},
        {"bnSave", "Create import csv file and open import window.", true},
    };
    for (const auto& d : dates) {
        auto* control = w.findChild<QWidget*>(QLatin1String(d.name));
        ASSERT_NE(control, nullptr) << d.name;
        EXPECT_EQ(control->toolTip(), QLatin1String(d.tip)) << d.name;
        EXPECT_EQ(control->isEnabled(), d.enabled) << d.name;
    }
    for (const char* edit : {"te_CycleDateFrom", "te_CycleDateTo", "te_RateChange1From", "te_RateChange1To",
                             "te_RateChange2From", "te_RateChange2To"}) {
        auto* e = w.findChild<TKorvelEdit*>(QLatin1String(edit));
        ASSERT_NE(e, nullptr) << edit;
        EXPECT_TRUE(e->text().isEmpty()) << edit;
        EXPECT_TRUE(e->isReadOnly()) << edit;
    }
    EXPECT_EQ(w.te_Tarrif->objectName(), QStringLiteral("te_Tarrif"));
    EXPECT_EQ(w.te_Tarrif->Label()->text(), QStringLiteral("Network / retailers tarrif code"));
    EXPECT_EQ(w.ch_DualRate->text(), QStringLiteral("Dual Rate Tariff"));
    EXPECT_FALSE(w.ch_DualRate->isChecked());
    QStringList boxes;
    for (QGroupBox* box : w.findChildren<QGroupBox*>())
        boxes << box->title();
    EXPECT_EQ(boxes, (QStringList{"Tariff Times", "Read cycle rate change dates", "Cycle dates"}));
    for (const char* label :
         {"Peak", "Shoulder", "Off Peak", "From", "To", "Cycle", "Rate change 1", "Rate change 2"}) {
        bool found = false;
        for (QLabel* l : w.findChildren<QLabel*>())
            found = found || l->text() == QLatin1String(label);
        EXPECT_TRUE(found) << label;
    }
    EXPECT_TRUE(w.m_Steps->isReadOnly());
    EXPECT_TRUE(w.m_Steps->text().startsWith(QLatin1String(
        "1.\tYou must enter the cycle From and To date, click on the down arrow next to each box")));
    EXPECT_TRUE(w.m_Steps->text().contains(QLatin1String("\tstep 2 for Rate Change 2.")));
    EXPECT_EQ(w.statusPanelText(0), QStringLiteral("Analyzing ..."));
    EXPECT_EQ(w.statusPanelText(1), QString());
    EXPECT_EQ(w.bnExit->text(), QStringLiteral("Exit"));
}

TEST_F(PeakTimeDialog, BoundariesAreTheChosenTimesInHalfHoursAfterMidnight) {
    TfrmPeakTime w(context);
    setCycle(w, QDate(2023, 3, 1), QDate(2023, 3, 31));
    TImport none;
    ASSERT_TRUE(w.CollectImport(none));
    for (const int* b : {&none.peakStart, &none.peakEnd, &none.shoulderStart, &none.shoulderEnd,
                         &none.offPeakStart, &none.offPeakEnd})
        EXPECT_EQ(*b, -1) << "nothing chosen: no period";

    choose(w.cb_PeakStart, QStringLiteral("2:00 pm"));
    choose(w.cb_PeakEnd, QStringLiteral("8:00 pm"));
    choose(w.cb_ShoulderStart, QStringLiteral("7:00 am"));
    choose(w.cb_ShoulderEnd, QStringLiteral("11:30 am"));
    choose(w.cb_OffPeakStart, QStringLiteral("10:00 pm"));
    choose(w.cb_OffPeakEnd, QStringLiteral("12:00 pm"), true);
    TImport t;
    ASSERT_TRUE(w.CollectImport(t));
    const struct {
        int value;
        int expected;
    } cases[] = {{t.peakStart, 28},   {t.peakEnd, 40},      {t.shoulderStart, 14},
                 {t.shoulderEnd, 23}, {t.offPeakStart, 44}, {t.offPeakEnd, 48}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected);
    EXPECT_EQ(t.cycleDateFrom, QStringLiteral("2023/03/01"));
    EXPECT_EQ(t.cycleDateTo, QStringLiteral("2023/03/31"));
    EXPECT_FALSE(t.rateChange1);
    EXPECT_TRUE(t.rateChange1From.isEmpty());
}

TEST_F(PeakTimeDialog, DualRateChoosesTheWholeDayAndUntickingKeepsIt) {
    TfrmPeakTime w(context);
    w.show();
    choose(w.cb_PeakStart, QStringLiteral("7:00 am"));
    choose(w.cb_PeakEnd, QStringLiteral("11:00 pm"));
    w.ch_DualRate->click();
    EXPECT_EQ(TfrmPeakTime::Boundary(w.cb_PeakStart), 0);
    EXPECT_EQ(TfrmPeakTime::Boundary(w.cb_PeakEnd), 48);
    w.ch_DualRate->click();
    EXPECT_FALSE(w.ch_DualRate->isChecked());
    EXPECT_EQ(TfrmPeakTime::Boundary(w.cb_PeakStart), 0);
    EXPECT_EQ(TfrmPeakTime::Boundary(w.cb_PeakEnd), 48);
}

TEST_F(PeakTimeDialog, RateChangeBoxesEnableTheirPickersAndDatesShowAsDatabaseText) {
    TfrmPeakTime w(context);
    w.show();
    const struct {
        TKorvelCheckBox* check;
        TKorvelDateTimePicker* from;
        TKorvelDateTimePicker* to;
        TKorvelEdit* fromEdit;
        TKorvelEdit* toEdit;
    } rows[] = {{w.ch_RateChange1, w.dte_RateChange1From, w.dte_RateChange1To, w.te_RateChange1From,
                 w.te_RateChange1To},
                {w.ch_RateChange2, w.dte_RateChange2From, w.dte_RateChange2To, w.te_RateChange2From,
                 w.te_RateChange2To}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.check->objectName().toStdString());
        r.check->click();
        EXPECT_TRUE(r.from->isEnabled());
        EXPECT_TRUE(r.to->isEnabled());
        r.from->setDate(QDate(2021, 11, 6));
        r.to->setDate(QDate(2021, 12, 24));
        EXPECT_EQ(r.fromEdit->text(), QStringLiteral("2021/11/06"));
        EXPECT_EQ(r.toEdit->text(), QStringLiteral("2021/12/24"));
        r.check->click();
        EXPECT_FALSE(r.from->isEnabled());
        EXPECT_FALSE(r.to->isEnabled());
        EXPECT_TRUE(r.fromEdit->text().isEmpty());
        EXPECT_TRUE(r.toEdit->text().isEmpty());
    }
    // Picking the date a picker already shows is a choice too.
    const QDate shown = w.dte_CycleDateFrom->date();
    emit w.dte_CycleDateFrom->calendarWidget()->clicked(shown);
    EXPECT_EQ(w.te_CycleDateFrom->text(), shown.toString(QStringLiteral("yyyy/MM/dd")));
}

TEST_F(PeakTimeDialog, MissingDatesAreRefusedConvertNothingAndKeepTheDialogOpen) {
    const QString nem = TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv"));
    struct Case {
        const char* what;
        std::function<void(TfrmPeakTime&)> fill;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"no cycle dates", [](TfrmPeakTime& w) { w.dte_CycleDateFrom->setDate(QDate(2023, 3, 1)); },
         "Please select the cycle From and To dates shown on your bill.", "Read cycle dates required."},
        {"first rate change without dates",
         [this](TfrmPeakTime& w) {
             setCycle(w, QDate(2023, 3, 1), QDate(2023, 3, 31));
             w.ch_RateChange1->click();
             w.dte_RateChange1From->setDate(QDate(2023, 3, 10));
         },
         "Please select the 1st rate change From and To dates shown on your bill.",
         "Rate change 1 dates required."},
        {"second rate change without dates",
         [this](TfrmPeakTime& w) {
             setCycle(w, QDate(2023, 3, 1), QDate(2023, 3, 31));
             w.ch_RateChange1->click();
             w.dte_RateChange1From->setDate(QDate(2023, 3, 10));
             w.dte_RateChange1To->setDate(QDate(2023, 3, 20));
             w.ch_RateChange2->click();
         },
         "Please select the 2nd rate change From and To dates shown on your bill.",
         "Rate change 2 dates required."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.messages.clear();
        TfrmPeakTime w(context);
        w.show();
        c.fill(w);
        WhenModalShows<TfrmImport> importWindow([](TfrmImport* frm) { frm->bnExit->click(); }, 500);
        EXPECT_FALSE(w.SaveFrom(nem));
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].text, QLatin1String(c.text));
        EXPECT_EQ(log.messages[0].caption, QLatin1String(c.caption));
        EXPECT_EQ(log.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.bnSave->isEnabled());
        EXPECT_FALSE(importWindow.seen());
        EXPECT_TRUE(exported().isEmpty());
    }
}

TEST_F(PeakTimeDialog, PeakTimesAndTariffCodeAreStoredAndOfferedNextTime) {
    {
        TfrmPeakTime w(context);
        w.te_Tarrif->setText(QStringLiteral("EA025"));
        choose(w.cb_PeakStart, QStringLiteral("2:00 pm"));
        choose(w.cb_PeakEnd, QStringLiteral("8:00 pm"));
        w.ch_DualRate->setChecked(true);
        TImport t;
        EXPECT_FALSE(w.CollectImport(t)) << "no cycle dates";
    }
    EXPECT_EQ(setting(QStringLiteral("startPeak")), QStringLiteral("28"));
    EXPECT_EQ(setting(QStringLiteral("endPeak")), QStringLiteral("40"));
    EXPECT_EQ(setting(QStringLiteral("Tarrif")), QStringLiteral("EA025"));
    EXPECT_TRUE(dualRateMeter) << "the main window's dual-rate flag follows the box";

    TfrmPeakTime again(context);
    EXPECT_EQ(again.te_Tarrif->text(), QStringLiteral("EA025"));
    EXPECT_EQ(again.cb_PeakStart->currentText(), QStringLiteral("2:00 pm"));
    EXPECT_EQ(again.cb_PeakEnd->currentText(), QStringLiteral("8:00 pm"));
    EXPECT_TRUE(again.ch_DualRate->isChecked());
    EXPECT_EQ(again.cb_ShoulderStart->currentIndex(), -1);
}

TEST_F(PeakTimeDialog, ConversionOpensTheImportWindowOnTheWrittenFile) {
    const QString nem = TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv"));
    TfrmPeakTime w(context);
    w.show();
    choose(w.cb_ShoulderStart, QStringLiteral("7:00 am"));
    choose(w.cb_ShoulderEnd, QStringLiteral("2:00 pm"));
    choose(w.cb_PeakStart, QStringLiteral("2:00 pm"));
    choose(w.cb_PeakEnd, QStringLiteral("8:00 pm"));
    setCycle(w, QDate(2023, 3, 1), QDate(2023, 3, 31));
    w.ch_RateChange1->click();
    w.dte_RateChange1From->setDate(QDate(2023, 3, 15));
    w.dte_RateChange1To->setDate(QDate(2023, 3, 31));

    QString caption;
    QString offered;
    bool imported = false;
    WhenModalShows<TfrmImport> importWindow([&](TfrmImport* frm) {
        if (imported)
            return;
        imported = true;
        caption = frm->windowTitle();
        offered = w.outputFile();
        frm->BeginWith(offered); // as if the user chose the offered file
        frm->bnExit->click();
    });
    EXPECT_TRUE(w.SaveFrom(nem));
    EXPECT_TRUE(importWindow.seen());
    EXPECT_EQ(caption, QStringLiteral("Ohmix -  Import Meter Data"));
    EXPECT_EQ(offered, folders.csvExportFolder + QStringLiteral("/Example_NEM12_month_solar.nem.csv"));
    EXPECT_EQ(exported(), QStringList{QStringLiteral("Example_NEM12_month_solar.nem.csv")});
    EXPECT_FALSE(w.isVisible()) << "the dialog closes after the import window";
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.bnSave->isEnabled());

    // 31 days converted, all imported (the new meter keeps its last day), each half hour in the band
    // of the chosen times.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 31 * 48);
    EXPECT_EQ(
        mainDb.getFieldValuesList(QStringLiteral("SELECT rateChange1From, rateChange1To FROM readCycle"), 2),
        (QStringList{"2023/03/15", "2023/03/31"}));
    const struct {
        const char* day;
        const char* time;
        const char* band;
    } bands[] = {
        {"2023/03/01", "7:00", "OFFPEAK"},   {"2023/03/01", "7:30", "SHOULDER"},
        {"2023/03/01", "14:00", "SHOULDER"}, {"2023/03/01", "14:30", "PEAK"},
        {"2023/03/01", "20:00", "PEAK"},     {"2023/03/01", "20:30", "OFFPEAK"},
        {"2023/03/04", "14:30", "OFFPEAK"}, // Saturday
    };
    for (const auto& b : bands)
        EXPECT_EQ(
            mainDb.GetFieldValue(QStringLiteral("SELECT periodType FROM readings WHERE pollDate = '%1' AND "
                                                "pollTime = '%2'")
                                     .arg(QLatin1String(b.day), QLatin1String(b.time))),
            QLatin1String(b.band))
            << b.day << " " << b.time;
    EXPECT_TRUE(log.messages.empty());
}

// A NEM12 file that covers more than the bill: only the days of the cycle entered are converted
// and imported, the read cycle spans those days, and the dialog says how many were left out.
TEST_F(PeakTimeDialog, OnlyTheDaysOfTheCycleEnteredAreConvertedAndImported) {
    const QString nem = TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_month_solar.csv"));
    TfrmPeakTime w(context);
    w.show();
    setCycle(w, QDate(2023, 3, 1), QDate(2023, 3, 15));
    WhenModalShows<TfrmImport> importWindow([&](TfrmImport* frm) {
        frm->BeginWith(w.outputFile());
        frm->bnExit->click();
    });
    EXPECT_TRUE(w.SaveFrom(nem));
    EXPECT_TRUE(importWindow.seen());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("NEM12 Conversion."));
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral(
                  "16 day(s) of the file \"Example_NEM12_month_solar.csv\" fall outside the read cycle from "
                  "2023/03/01 to 2023/03/15 and were not converted; the import file holds the 15 day(s) from "
                  "2023/03/01 to 2023/03/15."));
    // 15 days converted, and all imported: a meter the run creates keeps its last day.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readings")), 15 * 48);
    EXPECT_EQ(
        mainDb.getFieldValuesList(QStringLiteral("SELECT MIN(pollDate), MAX(pollDate) FROM readings"), 2),
        (QStringList{"2023/03/01", "2023/03/15"}));
    EXPECT_EQ(mainDb.getFieldValuesList(QStringLiteral("SELECT dateFrom, dateTo FROM readCycle"), 2),
              (QStringList{"2023/03/01", "2023/03/15"}));
}

TEST_F(PeakTimeDialog, TheImportWindowOpensAfterSuccessOrACancelledFileDialogOnly) {
    struct Case {
        const char* what;
        QString file; // empty: the file dialog was cancelled
        bool converted;
        const char* message; // caption of the message shown, or none
    };
    const Case cases[] = {
        {"cancelled file dialog", QString(), true, nullptr},
        {"not a NEM12 file",
         TestHome::publishedData(QStringLiteral("nem12/Example_NEM13_consumption_data.csv")), false,
         "Bad NEM12 Format."},
        {"interval date that is not a date",
         TestHome::testData(QStringLiteral("import/nem12/invalid_date.csv")), false, "Invalid Date Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.messages.clear();
        TfrmPeakTime w(context);
        w.show();
        setCycle(w, QDate(2024, 1, 1), QDate(2024, 1, 31));
        WhenModalShows<TfrmImport> importWindow([](TfrmImport* frm) { frm->bnExit->click(); }, 1000);
        EXPECT_EQ(w.SaveFrom(c.file), c.converted);
        QTest::qWait(50);
        EXPECT_EQ(importWindow.seen(), c.converted);
        EXPECT_FALSE(w.isVisible()) << "the dialog closes either way";
        if (c.message) {
            ASSERT_FALSE(log.messages.empty());
            EXPECT_EQ(log.messages[0].caption, QLatin1String(c.message));
        } else {
            EXPECT_TRUE(log.messages.empty());
        }
        EXPECT_TRUE(exported().isEmpty());
    }
}

TEST_F(PeakTimeDialog, SaveButtonAsksForTheFileThenConverts) {
    const QString nem = TestHome::testData(QStringLiteral("import/nem12/weekend_weekday.csv"));
    TfrmPeakTime w(context);
    w.show();
    setCycle(w, QDate(2024, 1, 6), QDate(2024, 1, 8));
    WhenModalShows<QFileDialog> fileDialog([&](QFileDialog* d) { chooseFile(d, nem); });
    QString offered;
    WhenModalShows<TfrmImport> importWindow([&](TfrmImport* frm) {
        offered = w.outputFile();
        frm->bnExit->click();
    });
    w.bnSave->click();
    EXPECT_TRUE(fileDialog.seen());
    EXPECT_TRUE(importWindow.seen());
    EXPECT_EQ(offered, folders.csvExportFolder + QStringLiteral("/weekend_weekday.nem.csv"));
    EXPECT_TRUE(QFileInfo::exists(offered));
}

} // namespace
