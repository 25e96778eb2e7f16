#pragma once

#include "charts/ChartData.h"
#include "framework/TKorvelODBConnect.h"

#include <QHash>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class TKorvelAgent;
class TKorvelFormsAgent;
class TYearMapView;

class QChart;
class QChartView;

// The data analysis charts of one read cycle: the chosen day's use by half hour, its totals by
// band, its weather and its cost, and the cycle's monthly use; a note can be kept on any half
// hour of the poll-time chart. The "Year" page shows the meter's whole history as a heat map.
class TfrmGraphs : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGraphs(QWidget* owner = nullptr);
    ~TfrmGraphs() override;

    // Loads the cycle (with a progress window), fills the month list and shows the first day.
    TResult Load(int cycleId);

    // The window of the cycle: brought to the front when one is registered under its title,
    // otherwise made, registered with the forms agent, loaded from the database of source and
    // shown. Failures are shown; none is returned then.
    static TfrmGraphs* ShowForCycle(TKorvelFormsAgent& forms, TKorvelODBConnect& source, int cycleId,
                                    QWidget* owner = nullptr);

    TKorvelODBConnect db;
    TKorvelAgent* agent = nullptr;

    const TChartCycle& cycle() const { return m_cycle; }
    const TDayDetail& dayDetail() const { return m_detail; }
    const TWeather& weather() const { return m_weather; }
    QDate selectedDate() const { return m_selectedDate; }
    bool dayHasReadings() const { return m_dayHasReadings; }

    void cb_MopClick();
    void cb_GraphDaysClick();
    void ShowDayDetail(const QDate& date);
    void ShowDayWeather(const QDate& date);
    // The note of half hour k of the poll-time chart (the point's value): shows the note panel
    // at pos (in the chart area) with the kept note or a proposed text.
    void PrepareNote(int k, double value, const QPoint& pos);
    void bnNotesOkClick();
    void bnCloseClick();
    // Prints chart 1 to 5 (chart_d, chart_c, chart_m, chart_p, chart_w) in landscape.
    void PrintChart(int number, QPrinter& printer);
    QChartView* chartOfPrintItem(int number) const;
    // A chart's title as one line of text (with what it says about missing data).
    QString chartTitleText(QChartView* view) const;
    // The Year page (loads the meter's history the first time).
    void ShowYearPage();

    QMenuBar* menuBar = nullptr;
    QAction* printItems[5] = {};
    QTabWidget* pgControls = nullptr;
    QComboBox* cb_Mop = nullptr;
    QComboBox* cb_GraphDays = nullptr;
    QLabel* lbDays = nullptr;
    QLabel* lbWhichDay = nullptr;
    QCheckBox* ch_Peak = nullptr;
    QCheckBox* ch_OffPeak = nullptr;
    QCheckBox* ch_ControlledLoad = nullptr;
    QCheckBox* ch_Shoulder = nullptr;
    QCheckBox* ch_Solar = nullptr;
    QCheckBox* ch_Combined = nullptr;
    QCheckBox* showMarks = nullptr;
    QCheckBox* ch_A = nullptr;
    QCheckBox* ch_B = nullptr;
    QCheckBox* ch_C = nullptr;
    QCheckBox* ch_D = nullptr;
    QCheckBox* ch_E = nullptr;
    QCheckBox* ch_Weather = nullptr;
    QStackedWidget* pages = nullptr;
    QWidget* chartArea = nullptr;
    QChartView* chart_d = nullptr;
    QChartView* chart_p = nullptr;
    QChartView* chart_w = nullptr;
    QChartView* chart_m = nullptr;
    QChartView* chart_c = nullptr;
    TYearMapView* yearMap = nullptr;
    QFrame* pNotes = nullptr;
    QPlainTextEdit* m_Note = nullptr;
    QPushButton* bnNotesOk = nullptr;
    QPushButton* bnClose = nullptr;
    QTimer* tmNotes = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildCharts();
    void PrepareCharts();
    void LayoutCharts();
    void drawPollChart();
    void drawDayCharts();
    void drawWeather();
    void drawMonthly();
    void applyMarks();
    void setChartTitle(QChartView* view, const QStringList& lines, const QString& note);
    void showChartTitle(QChartView* view);
    void clearDay(const QString& why);
    void pollPointClicked(int k);

    std::unique_ptr<TOdbcSession> m_session;
    TChartCycle m_cycle;
    TDayDetail m_detail;
    TWeather m_weather;
    QString m_weatherProblem;
    QDate m_selectedDate;
    bool m_dayHasReadings = false;
    QString m_noDataText;
    QStringList m_titles;
    QHash<QChartView*, std::pair<QStringList, QString>>
        m_titleLines; // the first title line of each chart, with the NMI
    QPoint m_pressPos;
    int m_noteIndex = -1;
    QDate m_noteDate;
    bool m_yearLoaded = false;
};
