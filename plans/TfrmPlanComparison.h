#pragma once

#include "analysis/AnalysisDatabase.h"
#include "framework/TKorvelODBConnect.h"
#include "plans/PlanComparison.h"
#include "plans/PlanReader.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QChartView;
class TKorvelAgent;
class TKorvelFormsAgent;
class TPlanDayView;

// "Plan Comparison": what a meter's own half-hours would have cost under every plan of a folder of
// published plan documents. The user chooses the folder, the meter and the span (a read cycle or
// two dates), the household's state and whether it meets the conditions of conditional discounts;
// the window ranks the plans in a table with their breakdown, draws their totals as bars with the
// current plan (a plan file, or the bill of the cycle as the bill check recomputes it) marked, and
// for the chosen plan shows its windows over a day, its rates and what could not be priced.
class TfrmPlanComparison : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPlanComparison(QWidget* owner = nullptr);
    ~TfrmPlanComparison() override;

    // Connects to the database of source and lists its meters; shows meterId and its read cycle
    // cycleId (0: the newest). An error when the database or its meters cannot be read.
    TResult Load(TKorvelODBConnect& source, int meterId, int cycleId);

    // The window of the forms agent: brought to the front when open, else made, loaded on the
    // meter and cycle and shown. Failures are shown; none is returned then.
    static TfrmPlanComparison* ShowFor(TKorvelFormsAgent& forms, TKorvelODBConnect& source, int meterId,
                                       int cycleId, QWidget* owner = nullptr);

    // "Compare": reads the folder's plans and prices the span under each. Done, or a warning that
    // names the documents refused (the others are compared), or an error when nothing could be.
    TResult Compare();
    void bnCompareClick();
    // "Export CSV": the ranked plans as ohmix-cli plans compare writes them.
    TResult ExportCsv(const QString& path);
    void bnExportCsvClick();
    // Shows the plan of a row of the table in the detail pane (-1 clears it).
    void ShowPlan(int row);

    const TComparison& comparison() const { return m_comparison; }
    static QString WindowTitle() { return QStringLiteral("Plan Comparison"); }

    TKorvelODBConnect db;
    TKorvelAgent* agent = nullptr;
    QLineEdit* le_PlanFolder = nullptr;
    QPushButton* bnFolder = nullptr;
    QComboBox* cb_Meter = nullptr;
    QRadioButton* rb_Cycle = nullptr;
    QComboBox* cb_Cycle = nullptr;
    QRadioButton* rb_Dates = nullptr;
    QDateEdit* dte_From = nullptr;
    QDateEdit* dte_To = nullptr;
    QComboBox* cb_State = nullptr;
    QLabel* lbState = nullptr;
    QLineEdit* le_Current = nullptr;
    QPushButton* bnCurrent = nullptr;
    QCheckBox* ch_MeetConditions = nullptr;
    QPushButton* bnCompare = nullptr;
    QPushButton* bnExportCsv = nullptr;
    QLabel* lbSpan = nullptr;
    QTableWidget* grid = nullptr;
    QChartView* chart = nullptr;
    QComboBox* cb_Season = nullptr;
    TPlanDayView* dayView = nullptr;
    QPlainTextEdit* m_Detail = nullptr;

private:
    void buildControls();
    QWidget* buildChoices();
    QWidget* buildResults();
    void meterChanged();
    void cycleChanged();
    void fillTable();
    void fillChart();
    void seasonChanged();
    const TPlan* planOfRow(int row) const;
    QString detailText(const TComparisonRow& row, const TPlan& plan) const;

    std::vector<TMeterListEntry> m_meters;
    std::vector<TPlan> m_plans;
    TComparison m_comparison;
};
