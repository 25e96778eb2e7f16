// The Plan Comparison window on the sample database, offscreen: a folder of plans compared over a
// read cycle and over two dates, the ranked table, the bars with the current plan marked, the
// chosen plan's windows over a day and its details, and the CSV export.
#include "core/Schema.h"
#include "plans/TPlanDayView.h"
#include "plans/TfrmPlanComparison.h"
#include "tests/plans/PlanTestSupport.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace PlanTest;

namespace {

QString writeFile(const QString& folder, const QString& name, const QByteArray& content) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

// The sample household's tariff times at these prices, with its supply, controlled-load and
// solar rates.
QByteArray samplePlan(const char* id, const QString& peak, const QString& shoulder, const QString& offPeak,
                      const QString& supply) {
    const QString tou = QStringLiteral("\"rateBlockUType\": \"timeOfUseRates\", \"timeOfUseRates\": [") +
                        TouRate(QStringLiteral("PEAK"), peak,
                                Window(weekdays, QStringLiteral("14:00"), QStringLiteral("19:59"))) +
                        ", " +
                        TouRate(QStringLiteral("SHOULDER"), shoulder,
                                Window(weekdays, QStringLiteral("07:00"), QStringLiteral("13:59"))) +
                        ", " +
                        TouRate(QStringLiteral("OFF_PEAK"), offPeak,
                                Window(weekdays, QStringLiteral("20:00"), QStringLiteral("06:59")) + ", " +
                                    Window(QStringLiteral("SAT,SUN,PUBLIC_HOLIDAYS"), QStringLiteral("00:00"),
                                           QStringLiteral("00:00"))) +
                        "]";
    return PlanDocument(
               AllYear(supply, tou) +
               QStringLiteral(
                   ", \"controlledLoad\": [{\"displayName\": \"CL\", \"rateBlockUType\": \"singleRate\", "
                   "\"singleRate\": {\"displayName\": \"CL\", \"rates\": [{\"unitPrice\": \"0.15\"}]}}], "
                   "\"solarFeedInTariff\": [{\"displayName\": \"FiT\", \"scheme\": \"OTHER\", "
                   "\"payerType\": \"RETAILER\", \"tariffUType\": \"singleTariff\", \"singleTariff\": "
                   "{\"rates\": [{\"unitPrice\": \"0.05\"}]}}]"))
        .replace("TEST-1", id);
}

struct Fixture {
    QString sample;
    QString folder;
    QString billPlan, cheapPlan;
    TKorvelODBConnect source;

    Fixture() {
        const QString home = TestHome::root() + QStringLiteral("/window-sample");
        QDir().mkpath(home);
        EnsureDatabaseFiles(home);
        sample = home + QLatin1Char('/') + kSampleDatabaseFile;
        folder = TestHome::root() + QStringLiteral("/window-plans");
        // Bill 3's rates; a cheaper plan; a dearer single rate; and a document that is no plan.
        billPlan = writeFile(folder, QStringLiteral("bill3.json"),
                             samplePlan("BILL3", QStringLiteral("0.325"), QStringLiteral("0.215"),
                                        QStringLiteral("0.16"), QStringLiteral("1.18")));
        cheapPlan = writeFile(folder, QStringLiteral("cheap.json"),
                              samplePlan("CHEAP", QStringLiteral("0.30"), QStringLiteral("0.20"),
                                         QStringLiteral("0.14"), QStringLiteral("1.00")));
        writeFile(folder, QStringLiteral("single.json"),
                  PlanDocument(AllYear(QStringLiteral("1.30"), SingleRate(QStringLiteral("0.33"))))
                      .replace("TEST-1", "FLAT"));
        writeFile(folder, QStringLiteral("broken.json"),
                  "{\"data\": {\"planId\": \"X\", \"electricityContract\": []}}");
        source.setDSNLessConnection(true);
        source.setDatabaseType(dbTypes::sqlite);
        source.setDatabaseName(sample);
        source.setConnected(true);
    }
};

QStringList column(QTableWidget* grid, int col) {
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r)
        texts << grid->item(r, col)->text();
    return texts;
}

} // namespace

TEST(PlanComparisonWindow, ComparesAFolderOverTheShownCycleAgainstItsBill) {
    Fixture f;
    TfrmPlanComparison w;
    ASSERT_FALSE(w.Load(f.source, 1, 3).failed());
    w.resize(1200, 800);
    w.show();
    EXPECT_EQ(w.cb_Meter->count(), 1);
    EXPECT_EQ(w.cb_Cycle->count(), 4);
    EXPECT_EQ(w.cb_Cycle->currentData().toInt(), 3);
    EXPECT_TRUE(w.rb_Cycle->isChecked());
    EXPECT_EQ(w.cb_State->currentText(), QStringLiteral("NSW"));
    EXPECT_EQ(w.lbState->text(), QStringLiteral("offered from the NMI"));

    ShellTest::MessageLog log;
    QTest::mouseClick(w.bnCompare, Qt::LeftButton); // no folder yet
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text,
              QStringLiteral("Choose the folder of plan documents (JSON files) to compare."));

    w.le_PlanFolder->setText(f.folder);
    QTest::mouseClick(w.bnCompare, Qt::LeftButton);
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[1].caption, QStringLiteral("Plan document"));
    EXPECT_TRUE(log.messages[1].text.contains(
        QStringLiteral("broken.json: data.electricityContract: is a list, not an object")))
        << log.messages[1].text.toStdString();

    // Ranked cheapest first; the plan with the bill's rates costs what the bill check recomputes.
    ASSERT_EQ(w.grid->rowCount(), 3);
    EXPECT_EQ(column(w.grid, 1),
              QStringList({QStringLiteral("CHEAP"), QStringLiteral("BILL3"), QStringLiteral("FLAT")}));
    EXPECT_EQ(w.grid->item(1, 14)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(w.grid->item(0, 4)->text(), MoneyText(w.comparison().rows[0].cost.total));
    EXPECT_TRUE(w.lbSpan->text().contains(QStringLiteral("The span is 92 days (2023-07-01 to 2023-09-30)")));
    EXPECT_TRUE(
        w.lbSpan->text().contains(QStringLiteral("Current: my bill, $%1.").arg(w.grid->item(1, 4)->text())));
    EXPECT_TRUE(w.bnExportCsv->isEnabled());

    // The bars: cheapest at the top, the current cost as a line across them.
    QHorizontalBarSeries* series = nullptr;
    QLineSeries* current = nullptr;
    for (QAbstractSeries* s : w.chart->chart()->series()) {
        if (auto* b = qobject_cast<QHorizontalBarSeries*>(s))
            series = b;
        if (auto* l = qobject_cast<QLineSeries*>(s))
            current = l;
    }
    ASSERT_TRUE(series);
    ASSERT_EQ(series->barSets().size(), 1);
    QBarSet* totals = series->barSets()[0];
    ASSERT_EQ(totals->count(), 3);
    EXPECT_DOUBLE_EQ(totals->at(2), w.comparison().rows[0].cost.total);
    ASSERT_TRUE(current);
    EXPECT_DOUBLE_EQ(current->at(0).x(), w.comparison().current->total);

    // The chosen plan: its windows over a day and what could not be priced.
    w.grid->setCurrentCell(1, 1);
    EXPECT_TRUE(w.m_Detail->toPlainText().startsWith(QStringLiteral("2. BILL3, Test Energy \"Test plan\"")));
    EXPECT_TRUE(w.m_Detail->toPlainText().contains(
        QStringLiteral("It costs the same as my bill (scaled from 92 days).")))
        << w.m_Detail->toPlainText().toStdString();
    EXPECT_TRUE(w.m_Detail->toPlainText().contains(QStringLiteral("Could not be priced:\n  nothing")));
    EXPECT_EQ(w.cb_Season->count(), 2); // the season and the controlled load
    EXPECT_EQ(w.dayView->cellColour(1, 30), TPlanDayView::TypeColour(QStringLiteral("PEAK"))); // Monday 15:00
    EXPECT_EQ(w.dayView->cellColour(3, 14),
              TPlanDayView::TypeColour(QStringLiteral("SHOULDER"))); // Wednesday 7:00
    EXPECT_EQ(w.dayView->cellColour(6, 30), TPlanDayView::TypeColour(QStringLiteral("OFF_PEAK"))); // Saturday
    EXPECT_EQ(w.dayView->cellColour(holidayKind, 30), TPlanDayView::TypeColour(QStringLiteral("OFF_PEAK")));
    EXPECT_FALSE(w.dayView->grab().isNull());

    // Export CSV writes what ohmix-cli plans compare prints.
    const QString csv = TestHome::root() + QStringLiteral("/comparison.csv");
    EXPECT_FALSE(w.ExportCsv(csv).failed());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), ComparisonCsv(w.comparison()));
}

TEST(PlanComparisonWindow, ComparesTwoDatesAgainstANamedPlanAndMarksItsBar) {
    Fixture f;
    TfrmPlanComparison w;
    ASSERT_FALSE(w.Load(f.source, 1, 3).failed());
    w.le_PlanFolder->setText(f.folder);
    w.dte_From->setDate(QDate(2023, 7, 1));
    w.dte_To->setDate(QDate(2023, 7, 31));
    EXPECT_TRUE(w.rb_Dates->isChecked());

    // Without a current plan there is nothing to set the plans against.
    ShellTest::MessageLog log;
    EXPECT_EQ(w.Compare().kind, MessageKind::Warning); // the broken document
    EXPECT_TRUE(w.lbSpan->text().contains(QStringLiteral("The span is 31 days (2023-07-01 to 2023-07-31)")));
    EXPECT_TRUE(w.lbSpan->text().contains(QStringLiteral("No current plan")));
    EXPECT_TRUE(w.grid->item(0, 14)->text().isEmpty());

    w.le_Current->setText(f.cheapPlan);
    w.ch_MeetConditions->setChecked(true);
    w.Compare();
    EXPECT_EQ(w.grid->item(0, 1)->text(), QStringLiteral("CHEAP"));
    EXPECT_EQ(w.grid->item(0, 14)->text(), QStringLiteral("0.00"));
    QHorizontalBarSeries* series = nullptr;
    for (QAbstractSeries* s : w.chart->chart()->series())
        if (auto* b = qobject_cast<QHorizontalBarSeries*>(s))
            series = b;
    ASSERT_TRUE(series);
    EXPECT_TRUE(series->barSets()[0]->isBarSelected(2)); // CHEAP, drawn at the top
    EXPECT_FALSE(series->barSets()[0]->isBarSelected(0));
    EXPECT_TRUE(log.messages.empty()) << log.messages.size(); // Compare() itself shows nothing
}
