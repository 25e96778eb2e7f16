#pragma once

#include "analysis/AnalysisRecords.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "framework/KorvelMessages.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class TOdbcSession;

// What the charts window draws, computed without a window: the points of each chart for a chosen
// day, the month and day lists, the weather of a day and the notes kept on half hours.

// One point of a chart series. Colours are the names "red", "blue", "yellow", "lime", "fuchsia",
// "teal", "green" and "maroon" (their usual RGB values). A point without a value keeps its place
// but draws nothing.
struct TChartPoint {
    QString label;
    std::optional<double> value;
    QString colour;
};
using TChartSeries = std::vector<TChartPoint>;

// The series of the poll-time chart, in the order the window's switches name them.
enum PollSeries {
    pollCombined = 0,
    pollPeak,
    pollOffPeak,
    pollControlled,
    pollSolar,
    pollShoulder,
    pollSeriesCount
};

// One day of the cycle as the charts show it.
struct TDayDetail {
    std::array<TChartSeries, pollSeriesCount> pollTime; // one point per half hour, in reading order
    TChartSeries dayTotals;                             // "kWh used for selected day (ACTUAL)"
    TChartSeries dayCosts;                              // "Peak and Off Peak cost for selected day"
    double peakKwh = 0, offPeakKwh = 0, shoulderKwh = 0, controlledKwh = 0;
    double peakCost = 0, offPeakCost = 0, shoulderCost = 0, controlledCost = 0;
    double solarKwh = 0, solarIncome = 0;
    double meterCharge = 0;
    double totalKwh = 0;  // the "Total" bar
    double totalCost = 0; // the "Total Day Cost" bar
};

// The points of one day: the poll-time series, the day totals by band and the day's costs.
TDayDetail ShowDayDetail(const TDay& day, const TConfig& config, const TReadingStats& stats);

// The day's weather as the bureau gave it; a value it left blank is empty.
struct TWeather {
    bool found = false;
    std::optional<double> minC, maxC, rainfall, temp9am, temp3pm;
};
// The weather row of a day; found is false when there is none. An error ("Weather") when the
// weather table cannot be read.
TResult LoadDayWeather(TOdbcSession& session, const QDate& day, TWeather& weather);
// The 47 points of the weather chart: "Min" at 4, "Max" at 8, "09:00am" at 18, "3:00pm" at 30,
// "Rain" at 40 (1-based positions), every other position empty. A blank value stays empty.
TChartSeries WeatherPoints(const TWeather& weather);

// A read cycle loaded for the charts: its bill dates, meter, figures and every day's intervals.
struct TChartCycle {
    int cycleId = 0;
    int meterId = 0;
    QString nmi;
    QString address;
    QDate billFrom, billTo;
    TConfig config;
    TReadingStats stats;
    std::vector<TDay> days;
    TChartSeries monthlyBars; // "Monthly kWh used (Average over month)"

    // "Ohmix - Data Analysis dd/MM/yyyy to dd/MM/yyyy for NMI: <nmi>"
    QString title() const;
    // The months of the cycle, in order (the month list of the charts).
    QStringList monthNames() const;
    // The day of that date, or none.
    const TDay* dayOf(const QDate& date) const;
};
// "Ohmix - Data Analysis " + from + " to " + to + " for NMI: " + nmi.
QString GraphsTitle(const QDate& billFrom, const QDate& billTo, const QString& nmi);

// The title of the charts window of a cycle, from its bill dates and its meter's NMI. An error
// ("Data Analysis") when the cycle does not exist or cannot be read.
TResult GraphsTitleOfCycle(TOdbcSession& session, int cycleId, QString& title);

// Loads a cycle: the bill, the meter, the statistics and the intervals of every day. An error
// ("Data Analysis") when the cycle does not exist, has no readings or cannot be read.
TResult LoadChartCycle(TOdbcSession& session, int cycleId, TChartCycle& cycle);

// The day list of a month of the cycle (monthIndex into monthNames()): the days of that month in
// its own year, ending at the cycle's last day in the last month.
struct TMonthDays {
    int year = 0;
    int month = 0;
    int daysInMonth = 0;   // shown after "of"
    QList<int> dayNumbers; // 1 .. the last day offered
    int initialDay = 1;    // the cycle's first day in its first month, else 1
};
TMonthDays MonthDays(const TChartCycle& cycle, int monthIndex);

// Notes kept on a half hour of a day (the valueNotes table), always through bound values.
namespace DayNotes {
// The note of half hour k (0 based) of a day of a cycle; empty when there is none.
// exists tells whether a row is kept for it.
TResult Load(TOdbcSession& session, const QDate& day, int cycleId, int k, QString& note,
             bool* exists = nullptr);
// Stores the note (adding its row when there is none). An error ("Notes") when it was not stored.
TResult Save(TOdbcSession& session, const QDate& day, int cycleId, int k, const QString& note);
// The text offered for an empty note: "ddd MMM dd, yyyy\r\n\r\n" + value "####0.00" + "kWh @ "
// + the end time of half hour k as "h:mm am/pm".
QString ProposedText(const QDate& day, double value, int k);
} // namespace DayNotes
