#pragma once

#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "framework/TKorvelAgent.h"
#include "framework/TKorvelODBConnect.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class TKorvelCheckBox;
class TKorvelComboBox;
class TKorvelDateTimePicker;
class TKorvelEdit;
class TKorvelNodeOptions;
class TKorvelTreeView;

// The bill analysis window: the meters and their read cycles in a tree, the bill of the chosen
// cycle on "Bill Details" (entered through the record agent), and the analysis and verification
// of its readings on the next pages. Every figure comes from TReadCycleAnalysis; every statement
// from ReadCycleRecord or the record agent.
class TfrmReadCycle : public QWidget {
    Q_OBJECT
public:
    explicit TfrmReadCycle(QWidget* owner = nullptr);
    ~TfrmReadCycle() override;

    // Reloads the tree, the lists and the column bindings (after creation and a database switch).
    void LoadBillWindow(bool connected);
    // A meter was saved or deleted in the meter details window.
    void RefreshMeterLists();
    // "Get Record" for a read cycle id (text; empty when none is selected).
    void ShowReadCycle(const QString& idText);
    // The main window's "Show data analysis values inclusive of GST."
    void setRatesGstInclusive(bool inclusive);

    TKorvelODBConnect db; // data source "ohmix"
    TKorvelAgent* agent = nullptr;

    // What the main window supplies. Without them the window reads the meter itself, shows no
    // hints and opens no meter details.
    std::function<TConfig(int meterId)> MeterConfig;
    std::function<bool()> FieldHintsShown;
    std::function<void()> OpenMeterDetails;

    QString SelectedCycleId;
    bool RecordLoaded = false;
    QString AnalysisFormat = QStringLiteral("####0.00");
    QString BillFormat = QStringLiteral("####0.00");
    const TReadCycleAnalysis& analysis() const { return m_analysis; }
    const TConfig& config() const { return m_config; }

    // --- tool bar ---
    QToolBar* ToolBar1 = nullptr;
    QToolButton* bnAdd = nullptr;
    QToolButton* bnEdit = nullptr;
    QToolButton* bnSave = nullptr;
    QToolButton* bnDelete = nullptr;
    QToolButton* bnCancel = nullptr;
    QToolButton* bnGraph = nullptr;
    QToolButton* bnPrint = nullptr;
    QToolButton* bnWeather = nullptr;
    QToolButton* bnGoogle = nullptr;
    QToolButton* bnSolarEx = nullptr;
    QToolButton* bnExit = nullptr;
    QTabWidget* pgDetails = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // --- page 0 ---
    TKorvelTreeView* tv = nullptr;
    TKorvelComboBox* cb_NmiNumber = nullptr;
    TKorvelComboBox* cb_Retailer_Name = nullptr;
    TKorvelComboBox* cb_Network_Name = nullptr;
    QPushButton* bnAssignRetailer = nullptr;
    QPushButton* bnAssignNetwork = nullptr;
    QPushButton* bnGet = nullptr;
    TKorvelComboBox* cb_YearPart = nullptr; // hidden "Find by" lists
    TKorvelComboBox* cbMonths = nullptr;
    TKorvelComboBox* cbDay = nullptr;

    // --- page 1: the bill ---
    QWidget* p = nullptr;
    TKorvelComboBox* cb_Nmiid = nullptr;
    TKorvelComboBox* cb_ReadMonth = nullptr;
    TKorvelDateTimePicker* dte_DateFrom = nullptr;
    TKorvelDateTimePicker* dte_DateTo = nullptr;
    TKorvelDateTimePicker* dte_RateChange1From = nullptr;
    TKorvelDateTimePicker* dte_RateChange1To = nullptr;
    TKorvelDateTimePicker* dte_RateChange2From = nullptr;
    TKorvelDateTimePicker* dte_RateChange2To = nullptr;
    TKorvelEdit* _rateChange1From = nullptr;
    TKorvelEdit* _rateChange1To = nullptr;
    TKorvelEdit* _rateChange2From = nullptr;
    TKorvelEdit* _rateChange2To = nullptr;
    TKorvelEdit* te_Address = nullptr;
    TKorvelEdit* te_MeterChargeExGst = nullptr;
    TKorvelEdit* te_BillSolarValue = nullptr;
    TKorvelEdit* te_NoDaysRate1 = nullptr;
    TKorvelEdit* te_NoDaysRate2 = nullptr;
    QCheckBox* ch_IncGst = nullptr;
    QCheckBox* ch_MeterCharge = nullptr;
    QPushButton* bnRDel1 = nullptr;
    QPushButton* bnRDel2 = nullptr;
    // An entered bill control by column name (any letter case); null when there is none.
    QWidget* billControl(const QString& fieldName) const;
    TKorvelEdit* billEdit(const QString& fieldName) const;

    // --- page 2: data analysis ---
    QWidget* pgAnalysis = nullptr;
    QGroupBox* gbConsumption = nullptr;
    QGroupBox* gbCostings = nullptr;
    QGroupBox* gbTotals = nullptr;
    QRadioButton* rbAverage = nullptr;
    QRadioButton* rbActual = nullptr;
    QComboBox* cb_MonthsOfPeriod = nullptr;
    QCheckBox* ch_RatesGstIncEx = nullptr;
    QLabel* lbMonths = nullptr;
    QLabel* lbDeemed = nullptr;
    // --- page 3: bill verification ---
    QWidget* pgVerification = nullptr;
    QLabel* lbConRate = nullptr;
    QLabel* lbDiffMsg = nullptr;
    QLabel* lbPayOnTimeMessage = nullptr;
    // A figure of the analysis or verification page by its field name; null when there is none.
    QLineEdit* figure(const QString& fieldName) const;
    // --- page 4: the monthly chart ---
    QChartView* chartView = nullptr;
    QChart* chart = nullptr;

signals:
    // The tool buttons whose windows live elsewhere.
    void graphRequested(int cycleId);
    void printRequested(int cycleId);
    void exportPdfRequested(int cycleId);
    void weatherRequested();
    void googleRequested(const QString& address);
    void solarExposureRequested();

public slots:
    void tvClick();
    void bnGetClick();
    void cb_NmiNumberChange();
    void cb_NmiNumberClick();
    void cbMonthsClick();
    void bnAssignRetailerClick();
    void bnAssignNetworkClick();
    void bnAddClick();
    void bnEditClick();
    void bnSaveClick();
    void bnCancelClick();
    void bnDeleteClick();
    void bnExitClick();
    void bnRDel1Click();
    void bnRDel2Click();
    void bnGraphClick();
    void bnPrintClick();
    void bnWeatherClick();
    void bnGoogleClick();
    void bnSolarExClick();
    void rbAverageClick();
    void rbActualClick();
    void cb_MonthsOfPeriodClick();
    void ch_RatesGstIncExClick();

private:
    void buildToolBar();
    QWidget* buildTreePage();
    QWidget* buildBillPage();
    QWidget* buildAnalysisPage();
    QWidget* buildVerificationPage();
    QWidget* buildChartPage();

    void FillMeterTree();
    void FillYearList();
    void LoadNmiLists();
    void SelectMeter(int meterId); // configuration and formats of the meter
    void ShowAddress();
    bool ValidateRateDates();
    void ExcludeInactiveFields();
    void ShowLastOfferedRates();
    void BackToBrowsing();
    void ClearRateBoxesWithoutDate();
    void agentKeyDown(QWidget* sender, int key);
    void CompanyKeyDown(TKorvelComboBox* combo, int key);
    void pgDetailsChange(int index);
    void ShowStoredFigures();
    void ShowPages();
    void ShowAnalysisTexts();
    void DrawMonthlyChart();
    void setGroupCaptions();
    int SelectedMeterId() const;
    int TreeMeterId() const;

    TConfig m_config;
    TReadCycleAnalysis m_analysis;
    QHash<QString, QWidget*> m_billControls; // lower-case column name -> control of p
    QHash<QString, QLineEdit*> m_figures;    // field name -> figure of pages 2 and 3
    QHash<QString, QDateEdit*> m_analysisDates;
    int m_lastTreeNodeIndex = -1;
    int m_shownPage = 0;
    bool m_changingPage = false;
    int m_treeMeterId = 0;
};
