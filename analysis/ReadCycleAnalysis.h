#pragma once

#include "analysis/AnalysisRecords.h"
#include "analysis/BillFields.h"
#include "analysis/CycleReadings.h"
#include "analysis/PageTexts.h"

#include <QString>
#include <QStringList>

struct TConfig;
class TOdbcSession;

// How the figures are shown.
struct TAnalysisOptions {
    QString analysisFormat = QStringLiteral("####0.00"); // every figure of the Data Analysis page
    QString billFormat = QStringLiteral("####0.00");     // the Bill Verification page
    bool inclusiveOfGst = false;                         // costs shown with GST added
    double gstPercent = 0;                               // the meter's GST rate

    // The formats of the meter's decimal places ("####0.00" for 2 ... six places) and its GST rate.
    static TAnalysisOptions FromConfig(const TConfig& config, bool inclusiveOfGst);
    // The number pattern of a count of decimal places: 2 to 6 give "####0.00" to "####0.000000",
    // any other count its own digits.
    static QString DecimalPattern(int places);
};

enum class AnalysisResult {
    analysed,    // every page filled
    noReadings,  // the cycle has no readings: nothing to analyse
    noBillTotal, // the bill has no total: the analysis is not run
    failed       // a figure could not be read or the database failed
};

// What "Get Record" did. The window handles the outcomes without readings or bill total by
// itself (the result tells nothing); a failed run's result is an error ("Data Analysis") that
// names the cycle and the figure or the database's reason.
struct TAnalysisRun {
    AnalysisResult outcome = AnalysisResult::failed;
    TResult result;
};

// One bar of the monthly chart.
struct TChartBar {
    QString label; // e.g. "Peak Nov"
    double value = 0;
    QString colour; // "red", "fuchsia", "blue", "yellow", "lime"
};

// The analysis and verification of one read cycle, with the texts of the pages that show them:
// "Data Analysis", "Bill Verification" and the figures "Get Record" adds to "Bill Details".
// A window puts each text into the control of that name; ohmix-cli prints them.
class TReadCycleAnalysis {
public:
    explicit TReadCycleAnalysis(TAnalysisOptions options = {});

    const TAnalysisOptions& options() const { return m_options; }
    void setOptions(const TAnalysisOptions& options) { m_options = options; }

    // "Get Record": the statistics of the cycle from its readings, the averages, the bill
    // verification, all on one connection. nmi is the text of the bill's NMI.
    // When the verification fails the analysis pages are still filled (isShown()).
    TAnalysisRun ShowReadCycle(TOdbcSession& session, const TBillFields& bill, const TConfig& config,
                               const QString& nmi = QString());

    // "Average Monthly" (the first item of monthsOfPeriod) or the name of a month of the cycle.
    // False, with nothing changed, when item is neither.
    bool ShowAverageOrMonth(const QString& item);
    // The GST inclusive/exclusive switch: its caption and, when a cycle is shown, the costs again.
    void ShowCosts(bool inclusiveOfGst);
    QString FormatCost(const QString& format, double x) const;

    // The steps of the verification, in the order ShowReadCycle runs them.
    void ResetBillTotals();
    void ComputeConcession(const TBillFields& bill);
    void ComputeMeterCharges();
    void
    VerifyBill(const TBillFields& bill); // throws TAnalysisError, which ShowReadCycle returns as its result

    bool isShown() const { return m_shown; }
    const TReadingStats& stats() const { return m_stats; }
    const CycleAverages& averages() const { return m_averages; }
    const TBillTotals& billTotals() const { return m_billTotals; }
    const TCycleReadings& readings() const { return m_readings; }

    const TPageTexts& analysisPage() const { return m_analysisPage; }
    const TPageTexts& verificationPage() const { return m_verificationPage; }
    const TPageTexts& billDetailsPage() const { return m_billDetailsPage; }
    const TPageTexts& labels() const {
        return m_labels;
    } // lbMonths, lbConRate, lbDiffMsg, lbPayOnTimeMessage, lbDeemed
    // The group captions (Costings, Consumption, Totals), ratesGstIncEx, and the label of mDays.
    const TPageTexts& captions() const { return m_captions; }
    // The verdict of the verification as texts (VerdictNames: the bill entered, the amount from
    // the meter data, the signed difference, "over"/"under"/"none"); empty until it was verified.
    // Its sentence is the label lbDiffMsg; DifferenceExplanation() says what the difference compares.
    const TPageTexts& verdictTexts() const { return m_verdictTexts; }
    QStringList monthsOfPeriod() const { return m_monthsOfPeriod; }
    std::vector<TChartBar> MonthlyChartBars(const TConfig& config) const;
    // The cycle's kWh cost (the sum of the month band costs), and its kWh priced at the base rates.
    double getTotalCost() const { return m_stats.totalCost; }
    double getTotalKwh() const;

    // The field names of each page in the order the page lists them.
    static const QStringList& AnalysisFieldNames();
    static const QStringList& VerificationFieldNames();
    static const QStringList& BillDetailsFieldNames();
    static const QStringList& LabelNames();
    static const QStringList& VerdictNames();

    static QString AverageMonthlyItem() { return QStringLiteral("Average Monthly"); }

private:
    QString analysisText(double value) const;
    QString billText(double value) const;
    void setCaptions(const QString& what);
    // Dual-rate meters whose data give no off-peak kWh: the kWh deemed off peak (bill ratio of the
    // summed peak total) and its note in lbDeemed. Costs are not re-split.
    void DeemOffPeak(const TBillFields& bill);
    void runAverages();
    void getCycleTotals();
    void getSolarTotals();
    void showCycle();
    void showAverageColumns();

    TAnalysisOptions m_options;
    TCycleReadings m_readings;
    TReadingStats m_stats;
    CycleAverages m_averages;
    TBillTotals m_billTotals;
    TPageTexts m_analysisPage;
    TPageTexts m_verificationPage;
    TPageTexts m_billDetailsPage;
    TPageTexts m_labels;
    TPageTexts m_captions;
    TPageTexts m_verdictTexts;
    QStringList m_monthsOfPeriod;
    bool m_shown = false;
};
