#pragma once

#include "analysis/AnalysisRecords.h"
#include "analysis/BillFields.h"
#include "analysis/CycleReadings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// The statistics of a read cycle per band, calendar month and rate period, priced with the bill's
// rates. Pure computations over the cycle's summed readings; they throw TAnalysisError when a bill
// figure or date cannot be read.

// Year/month/day text with two-digit month and day, as dates are stored.
QString DateToSqlString(const QDate& date);
// The date of a stored YYYY/MM/DD text (anything after the day is ignored); invalid when unreadable.
QDate DateOfSqlText(const QString& text);

// Whole days from a start day (at 00:00:01) to an end day (at 23:59:01, or at 00:00:00 when
// endsAtMidnight), the fraction dropped: 1st to 30th counts 30 days.
int DayCount(const QDate& start, const QDate& end, bool endsAtMidnight = false);

// a / b, or 0 when b is 0 (a month part without days has no daily figure).
double Ratio(double a, double b);

// The month names of a cycle, from the month of dateFrom to the month of dateTo, counted across
// years. Empty when dateTo is before dateFrom.
QStringList CycleMonthNames(const QDate& dateFrom, const QDate& dateTo);

// The rate period (0 base, 1 rate change 1, 2 rate change 2) that holds a day: rate change 2 wins
// where both hold it, a day outside both is in the base period. A rate change whose To date is not
// set lasts to the end of the cycle. The analysis, the meter charges and the charts all ask this.
int RatePeriodOfDay(const TReadingStats& rates, const QDate& day);
// The meter (supply) charge of a day: the meter rate of its period; a rate change whose meter rate
// is 0 (not entered) keeps the meter rate of the period before it.
double MeterRateOfDay(const TReadingStats& rates, const QDate& day);

// Days from..to in runs of one rate period each.
struct TRatePeriodRun {
    QDate first;
    QDate last;
    int period = 0;
};
std::vector<TRatePeriodRun> RatePeriodRuns(const TReadingStats& rates, const QDate& from, const QDate& to);

// kWh, rates and costs of one band in one month record: the kWh of each day at its own period.
void SumBandForMonth(TByMonth& month, int band, const std::vector<TRatePeriodRun>& runs,
                     const TReadingStats& stats, const TCycleReadings& readings);
void SumSolarForMonth(TByMonth& month, const TReadingStats& stats, const TCycleReadings& readings);
void ComputeMonth(TByMonth& month, const TReadingStats& stats, const TCycleReadings& readings);

// One record per calendar month of the bill's days, stats.dateFrom to stats.dateTo.
void BuildMonths(TReadingStats& stats, const TCycleReadings& readings);
void SumMonths(TReadingStats& stats);
void BaseRateTotals(TReadingStats& stats);

// Months of a day count: days / 30.4375.
double MonthsOfDays(int days);

// Builds the statistics of the cycle from its readings and its bill: every figure is of the days
// the bill covers, its From and To dates included.
TReadingStats ComputeCycleStatistics(const TCycleReadings& readings, const TBillFields& bill);
