#pragma once

#include "analysis/AnalysisRecords.h"
#include "analysis/BillFields.h"
#include "analysis/CycleReadings.h"

#include <QDate>
#include <QString>
#include <QStringList>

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

// The month names of a cycle, from the month of dateFrom to the month of the day before dateTo,
// counted across years. Empty when that day is before dateFrom's month.
QStringList CycleMonthNames(const QDate& dateFrom, const QDate& dateTo);

// Rate period (0 base, 1 rate change 1, 2 rate change 2) that a month record starting on
// monthStart begins in. A rate change whose To date is not set lasts to the end of the cycle.
int MonthRatePeriod(const QDate& monthStart, const TReadingStats& stats);

// kWh, rates and costs of one band in one month record; the month is split on the day its
// next rate change begins.
void SumBandForMonth(TByMonth& month, int band, int period, const TReadingStats& stats,
                     const TCycleReadings& readings);
void SumSolarForMonth(TByMonth& month, const TReadingStats& stats, const TCycleReadings& readings);
void ComputeMonth(TByMonth& month, const TReadingStats& stats, const TCycleReadings& readings);

// One record per month name, from the first reading to the bill's To date.
void BuildMonths(TReadingStats& stats, const QDate& billFrom, const QDate& billTo,
                 const TCycleReadings& readings);
void SumMonths(TReadingStats& stats);
void BaseRateTotals(TReadingStats& stats);

// Months of a day count: days / 30.4375.
double MonthsOfDays(int days);

// Builds the statistics of the cycle from its readings and its bill.
TReadingStats ComputeCycleStatistics(const TCycleReadings& readings, const TBillFields& bill);
