// The charts window opened on the sample database and on small fixtures: one window per title
// through the forms agent, the series of a chosen day equal to the readings and rates, weather
// bars on days with weather, a note kept and shown again, days without readings said so, the
// switches, printing in landscape and the year heat map.
#include "charts/ChartData.h"
#include "charts/TYearMapView.h"
#include "charts/TfrmGraphs.h"
#include "core/Schema.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelFormsAgent.h"
#include "tests/analysis/AnalysisFixture.h"
#include "tests/support/PdfText.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/TestHome.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
const int sampleCycle = 3; // 1 July to 30 September 2023
const QString sampleTitle =
    QStringLiteral("Ohmix - Data Analysis 01/07/2023 to 30/09/2023 for NMI: 4103005617");

QString samplePath() {
    static const QString path = [] {
        const QString folder = TestHome::root() + QStringLiteral("/graphs-sample");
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

// The bars of a chart by label: a set per point, or a set per series on the poll-time chart.
double setTotal(QChartView* view, const QString& label) {
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* bars = qobject_cast<QStackedBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                if (set->label() == label)
                    return set->sum();
    ADD_FAILURE() << "no bar " << label.toStdString();
    return NAN;
}

QStringList setLabels(QChartView* view) {
    QStringList labels;
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* bars = qobject_cast<QStackedBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                labels << set->label();
    return labels;
}

QLineSeries* lineOf(QChartView* view) {
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s))
            return line;
    return nullptr;
}

void chooseDay(TfrmGraphs& w, const QString& month, int day) {
    w.cb_Mop->setCurrentIndex(w.cb_Mop->findText(month));
    w.cb_MopClick();
    w.cb_GraphDays->setCurrentIndex(w.cb_GraphDays->findText(QString::number(day)));
    w.cb_GraphDaysClick();
}

class GraphsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        connectTo(source, samplePath());
        ASSERT_TRUE(session.open(TestHome::sqliteConnectionString(samplePath())));
        area.resize(1280, 900);
        area.show();
    }
    double sql(const QString& query, const QVariantList& params) {
        return session.value(query, params).toDouble();
    }

    TKorvelODBConnect source;
    TOdbcSession session;
    QMdiArea area;
    TKorvelFormsAgent forms{&area};
};
} // namespace

TEST_F(GraphsWindow, OpensOncePerTitleAndBringsTheWindowBack) {
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), sampleTitle);
    EXPECT_EQ(w->agent->Data, QString::number(sampleCycle));
    EXPECT_EQ(forms.FormsCount(), 1);
    EXPECT_EQ(forms.IndexOf(sampleTitle), 0);
    EXPECT_EQ(TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area), w);
    EXPECT_EQ(forms.FormsCount(), 1);

    QStringList months;
    for (int i = 0; i < w->cb_Mop->count(); ++i)
        months << w->cb_Mop->itemText(i);
    EXPECT_EQ(months, (QStringList{"July", "August", "September"}));
    EXPECT_EQ(w->cb_GraphDays->currentText(), QStringLiteral("1"));
    EXPECT_EQ(w->cb_GraphDays->count(), 32); // "Select Day..." and 31 days
    EXPECT_EQ(w->lbDays->text(), QStringLiteral("31"));
    EXPECT_EQ(w->lbWhichDay->text(),
              QStringLiteral("Showing usage, pricing and weather data for Saturday July 01, 2023"));
    EXPECT_TRUE(w->chartTitleText(w->chart_d).contains(QStringLiteral(": NMI 4103005617")));

    // A closed window leaves the register; opening again makes a new one.
    delete w;
    EXPECT_EQ(forms.FormsCount(), 0);
    EXPECT_EQ(forms.IndexOf(sampleTitle), -1);
}

TEST_F(GraphsWindow, ChartsOfAChosenDayShowTheReadingsAndRates) {
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area);
    ASSERT_NE(w, nullptr);
    for (const QDate day : {QDate(2023, 8, 15), QDate(2023, 9, 28)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        chooseDay(*w, QLocale::c().monthName(day.month()), day.day());
        ASSERT_TRUE(w->dayHasReadings());
        const QString dayText = day.toString(QStringLiteral("yyyy/MM/dd"));
        const auto band = [&](const QString& b) {
            return sql(
                QStringLiteral("SELECT SUM(round(kwh, 2)) FROM readings WHERE periodId = ? AND pollDate = ? "
                               "AND periodType = ?"),
                {sampleCycle, dayText, b});
        };
        const double peak = band(QStringLiteral("PEAK"));
        const double shoulder = band(QStringLiteral("SHOULDER"));
        const double offPeak = band(QStringLiteral("OFFPEAK"));
        const double controlled =
            sql(QStringLiteral(
                    "SELECT SUM(round(controlledLoad, 2)) FROM readings WHERE periodId = ? AND pollDate = ?"),
                {sampleCycle, dayText});
        const double solar =
            sql(QStringLiteral(
                    "SELECT SUM(round(solarPart, 3)) FROM readings WHERE periodId = ? AND pollDate = ?"),
                {sampleCycle, dayText});
        ASSERT_GT(peak, 0.0);
        ASSERT_GT(solar, 0.0);

        // Day totals.
        EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Peak")), peak, 1e-6);
        EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Shoulder")), shoulder, 1e-6);
        EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Off Peak")), offPeak, 1e-6);
        EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Controlled")), controlled, 1e-6);
        EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Solar")), solar, 1e-6);
        EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Total")), peak + shoulder + offPeak + controlled,
                    1e-6);

        // Costs at the bill's rates (this bill has no rate change).
        const auto field = [&](const char* name) {
            return sql(QStringLiteral("SELECT %1 FROM readCycle WHERE id = ?").arg(QLatin1String(name)),
                       {sampleCycle});
        };
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("@ Peak")), peak * field("peakCharge"), 1e-6);
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("@ Shoulder")), shoulder * field("shoulderRate"),
                    1e-6);
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("@ Off Peak")), offPeak * field("offPeakCharge"),
                    1e-6);
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("@ Controlled")),
                    controlled * field("controlledLoadRate"), 1e-6);
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("Solar")), solar * field("solarRate"), 1e-6);
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("Meter Charge")), field("meterCharge"), 1e-6);
        EXPECT_NEAR(setTotal(w->chart_c, QStringLiteral("Total Day Cost")),
                    field("meterCharge") + peak * field("peakCharge") + shoulder * field("shoulderRate") +
                        offPeak * field("offPeakCharge") + controlled * field("controlledLoadRate") -
                        solar * field("solarRate"),
                    1e-6);

        // Poll time: a bar set per band, 48 half hours each, and the combined line.
        EXPECT_EQ(setLabels(w->chart_d),
                  (QStringList{"Peak", "Off Peak", "Controlled Load (off peak rate)", "Solar", "Shoulder"}));
        EXPECT_NEAR(setTotal(w->chart_d, QStringLiteral("Peak")), peak, 1e-6);
        EXPECT_NEAR(setTotal(w->chart_d, QStringLiteral("Solar")), -solar, 1e-6);
        QLineSeries* line = lineOf(w->chart_d);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->count(), 48);
        double combined = 0;
        for (const QPointF& p : line->points())
            combined += p.y();
        EXPECT_NEAR(combined, peak + shoulder + offPeak + controlled - solar, 1e-6);

        // Weather: the sample has a row for every day of 2023.
        const std::vector<QVariantList> weather = session.rows(
            QStringLiteral("SELECT MinC, MaxC, Rainfall, Temp9amC, TempC3pm FROM weather WHERE Date = ?"),
            {dayText});
        ASSERT_EQ(weather.size(), 1u);
        EXPECT_NEAR(setTotal(w->chart_w, QStringLiteral("Min")), weather[0].value(0).toDouble(), 1e-9);
        EXPECT_NEAR(setTotal(w->chart_w, QStringLiteral("Max")), weather[0].value(1).toDouble(), 1e-9);
        EXPECT_NEAR(setTotal(w->chart_w, QStringLiteral("09:00am")), weather[0].value(3).toDouble(), 1e-9);
        EXPECT_NEAR(setTotal(w->chart_w, QStringLiteral("3:00pm")), weather[0].value(4).toDouble(), 1e-9);
    }
    // Each chart keeps one pair of axes however often a day is chosen.
    for (QChartView* view : {w->chart_d, w->chart_p, w->chart_w, w->chart_m, w->chart_c})
        EXPECT_EQ(view->chart()->axes().size(), 2) << view->objectName().toStdString();
    // The monthly chart: a bar per band and month of the cycle.
    EXPECT_EQ(setLabels(w->chart_m).size(), 3 * 5);
    EXPECT_NEAR(
        setTotal(w->chart_m, QStringLiteral("Peak Aug")),
        sql(QStringLiteral("SELECT SUM(kwh) FROM readings WHERE periodId = ? AND periodType = 'PEAK' AND "
                           "pollDate LIKE '2023/08/%'"),
            {sampleCycle}),
        1e-6);
    delete w;
}

TEST_F(GraphsWindow, ANoteIsKeptAndShownAgain) {
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area);
    ASSERT_NE(w, nullptr);
    w->show();
    chooseDay(*w, QStringLiteral("August"), 15);
    w->PrepareNote(27, 1.5, QPoint(40, 30));
    EXPECT_TRUE(w->pNotes->isVisible());
    EXPECT_EQ(w->pNotes->pos(), QPoint(50, 115));
    EXPECT_EQ(w->m_Note->toPlainText(), QStringLiteral("Tue Aug 15, 2023\n\n1.50kWh @ 2:00 pm"));
    EXPECT_TRUE(w->tmNotes->isActive());

    const QString note = QStringLiteral("Pool pump's \"boost\"; x'); DELETE FROM readings; -- Ωμέγα 電気");
    w->m_Note->setPlainText(note);
    w->bnNotesOk->click();
    EXPECT_FALSE(w->pNotes->isVisible());
    EXPECT_EQ(
        session
            .value(QStringLiteral("SELECT note FROM valueNotes WHERE selDate = '2023/08/15' AND periodId = ? "
                                  "AND valueIndex = 27"),
                   {sampleCycle})
            .toString(),
        note);
    EXPECT_EQ(sql(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = ?"), {sampleCycle}), 4416.0);

    chooseDay(*w, QStringLiteral("August"), 16);
    w->PrepareNote(27, 0.2, QPoint(0, 0));
    EXPECT_NE(w->m_Note->toPlainText(), note);
    w->bnClose->click();
    EXPECT_FALSE(w->pNotes->isVisible());
    // A proposed note left alone closes by itself (after ten seconds; shortened here).
    w->PrepareNote(28, 0.2, QPoint(0, 0));
    ASSERT_TRUE(w->tmNotes->isActive());
    w->tmNotes->start(20);
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->pNotes->isVisible(); }, 2000));
    EXPECT_EQ(
        session.value(QStringLiteral("SELECT COUNT(*) FROM valueNotes WHERE selDate = '2023/08/16'")).toInt(),
        0);
    chooseDay(*w, QStringLiteral("August"), 15);
    w->PrepareNote(27, 1.5, QPoint(0, 0));
    EXPECT_EQ(w->m_Note->toPlainText(), note);
    EXPECT_FALSE(w->tmNotes->isActive()); // a kept note is not closed by the timer
    delete w;
}

TEST_F(GraphsWindow, SwitchesShowAndHideSeriesAndMarks) {
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area);
    ASSERT_NE(w, nullptr);
    w->show();
    w->ch_Peak->click();
    EXPECT_FALSE(setLabels(w->chart_d).contains(QStringLiteral("Peak")));
    w->ch_Combined->click();
    EXPECT_EQ(lineOf(w->chart_d), nullptr);
    w->ch_Peak->click();
    w->ch_Combined->click();
    EXPECT_TRUE(setLabels(w->chart_d).contains(QStringLiteral("Peak")));
    ASSERT_NE(lineOf(w->chart_d), nullptr);

    const auto marksShown = [](QChartView* view) {
        for (QAbstractSeries* s : view->chart()->series())
            if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
                return bars->isLabelsVisible();
        return false;
    };
    for (QChartView* view : {w->chart_d, w->chart_p, w->chart_m, w->chart_w, w->chart_c})
        EXPECT_FALSE(marksShown(view)) << view->objectName().toStdString();
    w->pgControls->setCurrentIndex(1);
    w->showMarks->click();
    for (QCheckBox* box : {w->ch_A, w->ch_B, w->ch_C, w->ch_D, w->ch_E})
        EXPECT_TRUE(box->isChecked());
    for (QChartView* view : {w->chart_d, w->chart_p, w->chart_m, w->chart_w, w->chart_c})
        EXPECT_TRUE(marksShown(view)) << view->objectName().toStdString();
    w->ch_C->click();
    EXPECT_FALSE(marksShown(w->chart_m));
    EXPECT_TRUE(lineOf(w->chart_d)->pointLabelsVisible());

    w->ch_Weather->click();
    EXPECT_TRUE(setLabels(w->chart_w).isEmpty());
    w->ch_Weather->click();
    EXPECT_EQ(setLabels(w->chart_w).size(), 5);

    // The charts keep their places when the window is resized.
    w->resize(1000, 800);
    QApplication::processEvents();
    const QRect charts = w->chartArea->rect();
    EXPECT_EQ(w->chart_d->geometry(), QRect(0, 0, charts.width() * 60 / 100, charts.height() / 2));
    EXPECT_EQ(w->chart_m->geometry().left(), charts.width() * 60 / 100);
    EXPECT_EQ(w->chart_w->geometry().left(), charts.width() * 60 / 100 / 2);
    delete w;
}

TEST_F(GraphsWindow, PrintsEachChartOnALandscapePage) {
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(
        w->printItems[0]->text(),
        QStringLiteral(
            "kWh used for selected day by poll time (Actual for peak, off peak & controlled loads): NMI "
            "4103005617"));
    EXPECT_EQ(w->chartOfPrintItem(2), w->chart_c);
    EXPECT_EQ(w->chartOfPrintItem(5), w->chart_w);
    const QString pdf = TestHome::root() + QStringLiteral("/chart4.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    w->PrintChart(4, printer);
    bool ok = false;
    const QString text = PdfText(pdf, &ok);
    ASSERT_TRUE(ok) << "pdftotext could not read " << pdf.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kWh used for selected day (ACTUAL)"))) << text.toStdString();
    const QString info = PdfText(pdf, &ok, QStringLiteral("pdfinfo"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString(); // wider than high
    delete w;
}

TEST_F(GraphsWindow, YearPageMapsTheMetersWholeHistory) {
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, sampleCycle, &area);
    ASSERT_NE(w, nullptr);
    w->show();
    w->pgControls->setCurrentIndex(2);
    const TYearMap& map = w->yearMap->map();
    EXPECT_EQ(map.firstDay, QDate(2023, 1, 1));
    EXPECT_EQ(map.dayCount, 365);
    EXPECT_EQ(map.readings, 17520);
    EXPECT_TRUE(map.hasExport);
    EXPECT_EQ(w->yearMap->firstVisibleRow(), int(QDate(2023, 1, 1).daysTo(QDate(2023, 7, 1))));
    const int row = w->yearMap->firstVisibleRow() + 10; // 11 July
    const std::vector<QVariantList> r = session.rows(QStringLiteral(
        "SELECT kwh + controlledLoad, periodType, solarPart FROM readings WHERE meterId = 1 AND "
        "pollDate = '2023/07/11' AND pollTime = '18:00'"));
    ASSERT_EQ(r.size(), 1u);
    const QString used = w->yearMap->textAt(w->yearMap->pointOf(row, 35, false));
    EXPECT_EQ(used, QStringLiteral("Tuesday 11 July 2023, 5:30 pm - 6:00 pm: %1 kWh used, %2")
                        .arg(r[0].value(0).toDouble(), 0, 'f', 3)
                        .arg(r[0].value(1).toString()));
    EXPECT_TRUE(
        w->yearMap->textAt(w->yearMap->pointOf(row, 35, true)).contains(QStringLiteral("kWh exported")));
    EXPECT_TRUE(w->yearMap->textAt(QPoint(2, 2)).isEmpty());
    w->pgControls->setCurrentIndex(0);
    EXPECT_TRUE(w->chartArea->isVisible());
    delete w;
}

// A fixture cycle with a day missing from its readings.
TEST(GraphsWindowDays, ADayWithoutReadingsSaysSoInsteadOfDrawingTheLastDay) {
    AnalysisFixture fx;
    const int meter = fx.addMeter();
    const int cycle = fx.addCycle(meter, {{QStringLiteral("dateFrom"), QStringLiteral("2024/03/01")},
                                          {QStringLiteral("dateTo"), QStringLiteral("2024/03/11")},
                                          {QStringLiteral("billTotal"), 10.0},
                                          {QStringLiteral("peakCharge"), 0.3}});
    const auto reading = [](const QDate&, int n) {
        FixtureReading r;
        r.band = n > 30 ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK");
        r.kwh = 0.5;
        return r;
    };
    fx.addReadings(meter, cycle, QDate(2024, 3, 1), QDate(2024, 3, 4), reading);
    fx.addReadings(meter, cycle, QDate(2024, 3, 6), QDate(2024, 3, 10), reading);
    TKorvelODBConnect source;
    connectTo(source, fx.path());
    QMdiArea area;
    TKorvelFormsAgent forms(&area);
    TfrmGraphs* w = TfrmGraphs::ShowForCycle(forms, source, cycle, &area);
    ASSERT_NE(w, nullptr);
    chooseDay(*w, QStringLiteral("March"), 4);
    ASSERT_TRUE(w->dayHasReadings());
    EXPECT_NEAR(setTotal(w->chart_p, QStringLiteral("Peak")), 9.0, 1e-9);

    chooseDay(*w, QStringLiteral("March"), 5);
    EXPECT_FALSE(w->dayHasReadings());
    EXPECT_EQ(w->cb_GraphDays->currentText(), QStringLiteral("5"));
    for (QChartView* view : {w->chart_d, w->chart_p, w->chart_c}) {
        EXPECT_TRUE(view->chart()->series().isEmpty()) << view->objectName().toStdString();
        EXPECT_TRUE(w->chartTitleText(view).contains(QStringLiteral("No readings for Tuesday 5 March 2024")))
            << w->chartTitleText(view).toStdString();
    }
    // No weather imported: the weather chart says so too.
    EXPECT_TRUE(w->chart_w->chart()->series().isEmpty());
    EXPECT_TRUE(w->chartTitleText(w->chart_w).contains(QStringLiteral("No weather")))
        << w->chartTitleText(w->chart_w).toStdString();

    chooseDay(*w, QStringLiteral("March"), 6);
    EXPECT_TRUE(w->dayHasReadings());
    EXPECT_FALSE(w->chartTitleText(w->chart_d).contains(QStringLiteral("No readings")));
    delete w;
}
