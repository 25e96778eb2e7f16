#pragma once

#include "analysis/AnalysisRecords.h"

#include <QString>

// Daily and monthly averages of an analysed cycle.

// The average of the rates above 0 (0.25, 0 and 0.27 give 0.26); 0 when none is above 0.
double AverageRate(const TPeriodValues& rates);

// Adds one month's kWh and solar figures to the running sums of the averages.
void getDailyAverageKwh(CycleAverages& averages, const TByMonth& month);

// Turns the sums into averages over the cycle, each band priced at its average rate.
void getMonthlyAverages(CycleAverages& averages, const TReadingStats& stats);

// The whole averages computation of a cycle: day count, month sums, then the averages.
void ComputeCycleAverages(CycleAverages& averages, const TReadingStats& stats);

// The averages of one month record ("Actual for month").
void AveragesOfMonth(CycleAverages& averages, const TByMonth& month);

// A cost as shown: with the GST percentage added when costs are shown inclusive of GST.
QString FormatCost(const QString& format, double x, bool inclusiveOfGst, double gstPercent);

// A value formatted with pattern and read back, as later computations read a shown figure.
double ShownValue(double value, const QString& pattern);
// The value rounded half away from zero to a number of decimals, as a shown figure rounds it
// (for hot loops, where formatting and reading back would cost more than the work itself).
double RoundedAsShown(double value, int decimals);
// The decimal places of a number pattern ("####0.00" has 2).
int DecimalsOfPattern(const QString& pattern);
// A shown text read back as a number (the system's number format); 0 when empty.
double ShownTextValue(const QString& text);
