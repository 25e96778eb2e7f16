#pragma once

#include "analysis/AnalysisRecords.h"
#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

class TOdbcSession;
class TOdbcStatement;

// The half-hour readings of the days of a read cycle, each with its band and the rate of its day.

// The rate of a band kind (peak, off peak, shoulder, controlled) in a rate period; 0 for any other kind.
double SelectRate(const TReadingStats& rates, int period, int bandKind);
// The rate of a band kind on a day (YYYY/MM/DD): rate change 2 wins over rate change 1, a day
// outside both takes the base rate. A rate change whose To date is not set lasts to the cycle's end.
double PeriodRate(const TReadingStats& rates, const QString& dayText, int bandKind);

// "h:mm am/pm" of an interval end time such as "0:30" or "23:30"; the text itself when unreadable.
QString IntervalTimeLabel(const QString& pollTime);

// One stored reading as the loader reads it.
struct TReadingRow {
    QString periodType;
    QString pollTime;
    double kwh = 0;
    double peakPart = 0;
    double controlledLoad = 0;
    double solarPart = 0;
    double solarRate = 0; // the read cycle's solarRate
};
// The interval of a reading on a day: values rounded as displayed (kWh to two decimals, solar to
// three), controlled load separated out, band kind and rates set.
TInterval IntervalFromReading(const TReadingRow& row, const QString& dayText, const TReadingStats& rates);

// One TDay per day of the cycle, firstDate to lastDate, without intervals.
std::vector<TDay> MakeCycleDays(const TReadingStats& stats);

// Loads days one at a time on one connection with one prepared statement.
class TDayIntervalLoader {
public:
    TDayIntervalLoader(TOdbcSession& session, int cycleId);
    ~TDayIntervalLoader();
    TDayIntervalLoader(const TDayIntervalLoader&) = delete;
    TDayIntervalLoader& operator=(const TDayIntervalLoader&) = delete;

    // Appends the readings of date to its TDay in days (reading id order); nothing when date is
    // not one of the days. An error ("Data Analysis") when the readings could not be read.
    TResult load(std::vector<TDay>& days, const TReadingStats& rates, const QDate& date);

private:
    TOdbcSession& m_session;
    int m_cycleId;
    std::unique_ptr<TOdbcStatement> m_statement; // prepared on first use
};

// LoadDayIntervals for one date of the cycle cycleId.
TResult LoadDayIntervals(std::vector<TDay>& days, TOdbcSession& session, const TReadingStats& rates,
                         int cycleId, const QDate& date);
// Every day of the cycle with one query: the same intervals as LoadDayIntervals day by day.
TResult LoadAllDayIntervals(std::vector<TDay>& days, TOdbcSession& session, const TReadingStats& rates,
                            int cycleId);
