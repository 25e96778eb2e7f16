#pragma once

#include "framework/TKorvelODBConnect.h"
#include "solar/PvReadings.h"
#include "solar/PvTotals.h"
#include "solar/SolarExposure.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <vector>

class QAbstractSeries;
class QAction;
class QChart;
class QChartView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QValueAxis;
class QXYSeries;
class TKorvelAgent;
class TKorvelComboBox;
class TKorvelDateTimePicker;
class TKorvelEdit;

// The solar exposure window: the bureau's daily solar exposure of a station and year on a chart
// (page "Solar Exposure"), the daily meter and inverter readings of a PV system in a month grid
// with their totals ("PV Data"), and the projection of the next bill ("Bill Projection"). The
// computations, statements and the bureau's page live in the solar logic; this window lays out
// the controls, calls the logic and shows what it returns.
class TfrmSolarExposure : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSolarExposure(QWidget* owner = nullptr);
    ~TfrmSolarExposure() override;

    static const QString kTitle; // "Ohmix - Solar Exposure"

    // Makes the solar tables when missing, fills the lists and shows the first PV system.
    void Initialise();
    // Reloads what comes from the meter database (after the database was switched).
    void Reload();

    // Prints the chart on the printer, landscape.
    void PrintChart(QPrinter& printer);

    // What the window shows: for the tests and the benchmark.
    const std::vector<PvReadings::TRowMonth>& gridRows() const { return m_rows; }
    const PvTotals::Totals& totals() const { return m_totals; }
    const SolarExposure::ExposureState& exposure() const { return m_exposure; }
    int selectedRow() const { return m_row; }
    int selectedColumn() const { return m_column; }
    QDate selectedDate() const { return m_selectedDate; }
    QString year() const { return m_year; }
    bool unsavedChanges() const { return m_unsaved; }
    // The chart's series in their fixed order (0 to 11 the months, 12 to 16 the day totals).
    QAbstractSeries* series(int index) const;
    // The points of series `index` (the upper line of an area series).
    QList<QPointF> seriesPoints(int index) const;
    QValueAxis* leftAxis() const { return m_axisY; }
    QChart* chart() const { return m_chart; }
    // The edit that shows a figure of the totals, the projection or the entry panel, by column name.
    TKorvelEdit* figureEdit(const QString& fieldName) const;
    QLabel* statusPanel() const { return m_statusText; }

    TKorvelODBConnect db;  // data source "solarexposure": bomUrl, pv, pvDefaults, dayReadings
    TKorvelODBConnect db1; // data source "ohmix": Months, Meter, readings
    TKorvelAgent* agent = nullptr;

    // Top panel
    QMenuBar* menuBar = nullptr;
    QAction* PrintSolarExposureGraph1 = nullptr;
    TKorvelComboBox* cb_Url = nullptr;
    QPushButton* bnGet = nullptr;
    TKorvelComboBox* cb_Station = nullptr;
    TKorvelEdit* te_Station = nullptr;
    QPushButton* bnSave = nullptr;
    QPushButton* bnDelete = nullptr;
    QPushButton* bnLink = nullptr;
    QPushButton* bnBreakLink = nullptr;
    TKorvelComboBox* cb_Nmiid = nullptr;
    TKorvelComboBox* cb_Months = nullptr;
    QCheckBox* ch_AllMonths = nullptr;
    QCheckBox* ch_Show = nullptr;
    QCheckBox* ch_Export = nullptr;
    QRadioButton* rb1 = nullptr; // Megajoule
    QRadioButton* rb2 = nullptr; // Kilowatt hour
    QLabel* lbLat = nullptr;
    QLabel* lbLon = nullptr;
    QLabel* lbEl = nullptr;
    QCheckBox* ch_Editing = nullptr;
    QTabWidget* tab = nullptr;
    QStatusBar* statusBar = nullptr;

    // "PV Data"
    TKorvelComboBox* cb_Identity = nullptr;
    TKorvelDateTimePicker* dtp_From = nullptr;
    TKorvelDateTimePicker* dtp_To = nullptr;
    QPushButton* bnGridRefresh = nullptr;
    QLabel* lbPlot = nullptr;
    QToolButton* BitBtn1 = nullptr; // plots the day totals of the selected month
    QCheckBox* ch_RangeTotals = nullptr;
    QCheckBox* ch_ShowImport = nullptr;
    QTableWidget* gr = nullptr;
    QGroupBox* pr = nullptr;
    QLabel* prCaption = nullptr;
    TKorvelEdit* te_E1Current = nullptr;
    TKorvelEdit* te_E1Last = nullptr;
    TKorvelEdit* te_E1TotalKwh = nullptr;
    TKorvelEdit* te_B3Current = nullptr;
    TKorvelEdit* te_B3Last = nullptr;
    TKorvelEdit* te_B3TotalKwh = nullptr;
    TKorvelEdit* te_Inv1Current = nullptr;
    TKorvelEdit* te_Inv1Last = nullptr;
    TKorvelEdit* te_Inv1TotalKwh = nullptr;
    QPushButton* bnDeleteReads = nullptr;
    QLabel* lbCr = nullptr;
    QLabel* lbCr1 = nullptr;

    // "Bill Projection"
    TKorvelDateTimePicker* dtp_BillFrom = nullptr;
    TKorvelDateTimePicker* dtp_BillTo = nullptr;
    TKorvelEdit* te_NoDays = nullptr;
    QPushButton* bnCalculate = nullptr;
    QLabel* lbBilCrDr = nullptr;

public slots:
    // Part of the solar exposure page
    void bnGetClick();
    void bnSaveClick();
    void bnDeleteClick();
    void bnLinkClick();
    void bnBreakLinkClick();
    void cb_UrlClick();
    void cb_StationClick();
    void cb_MonthsClick();
    void ch_AllMonthsClick();
    void rb1Click();
    void rb2Click();
    void ch_ShowClick();
    void ch_ExportClick();
    void PrintSolarExposureGraph1Click();
    // The PV data page
    void cb_IdentityClick();
    void grSelectCell(int row, int column);
    void bnDeleteReadsClick();
    void bnGridRefreshClick();
    void dtp_FromCloseUp();
    void dtp_ToChange();
    void ch_EditingClick();
    void ch_ShowImportClick();
    void BitBtn1Click();
    // The bill projection page
    void bnCalculateClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopPanel(QWidget* top);
    QWidget* buildExposurePage();
    QWidget* buildPvPage();
    QWidget* buildProjectionPage();
    QGroupBox* buildEntryPanel(QWidget* page);

    // Lists of the top panel (stations, meters, months); selects the URL `keepUrl` when given.
    void LoadLists(const QString& keepUrl = QString());
    void ShowStationLink(const std::optional<SolarExposure::BomStation>& station);
    void ShowPage(const SolarExposure::BomPage& page);
    SolarExposure::ExposureUnit unit() const;
    void showInChosenUnit();
    void ClearChart();
    void ShowAllMonths();
    void ShowMonth(int monthIndex);
    void PlotExport();
    void setSeriesPoints(int index, const QList<QPointF>& points);
    void chartClickSeries(int index);
    void chartMouseUp();

    qint64 pvId() const;
    void LoadPvDefaults();
    void SavePvDefaults();
    void BuildGridRows();
    void FillGrid();
    void ShowAllTimeTotals();
    void ShowRangeTotals();
    void ShowTotals(const PvTotals::Totals& totals, bool colour);
    void showPanelCaption(QString caption);
    void ClearPanel();
    void ShowReading(const PvReadings::DayReading& reading);
    // Reads the panel's six entry fields; false (after saying which) when one is not a number.
    bool ReadPanel(PvReadings::DayReading& reading);
    void LoadDayReading();
    void PanelKeyDown(QWidget* sender, int key);
    bool SaveDayReading();
    void PlacePanel();
    void SetEditing(bool on);
    void tabChanging(int newIndex);
    void ShowProjectionDays();

    QChart* m_chart = nullptr;
    QChartView* m_chartView = nullptr;
    QValueAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QList<QAbstractSeries*> m_series;
    QList<QXYSeries*> m_lines; // the line each series is drawn from (the upper line of an area)
    int m_pressedSeries = -1;
    QLabel* m_statusText = nullptr;
    QLabel* m_statusYear = nullptr;
    QWidget* m_pvPage = nullptr;
    QWidget* m_panelHome = nullptr;
    QList<TKorvelEdit*> m_entryOrder; // the panel's fields a person types into, in entry order

    SolarExposure::ExposureState m_exposure;
    QStringList m_monthNames;
    QString m_year;
    std::vector<PvReadings::TRowMonth> m_rows;
    PvTotals::Totals m_totals;
    PvReadings::DayReading m_stored; // the selected day as stored (all 0 for a new day)
    int m_row = 0;                   // the selected grid row (1 to 12) and column (day)
    int m_column = 0;
    QDate m_selectedDate;
    bool m_unsaved = false;
    bool m_defaultsSaved = false;
    int m_currentTab = 0;
    bool m_loading = false;
};
