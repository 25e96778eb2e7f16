#pragma once

#include "analysis/BillVerdict.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

// The tariff bands of the analysis, in the order the pages list them.
enum AnalysisBand { bandPeak = 0, bandShoulder = 1, bandOffPeak = 2, bandControlledLoad = 3 };
constexpr int bandCount = 4;
// Rate periods of a bill: the base rates, then the rates of rate change 1 and rate change 2.
constexpr int ratePeriodCount = 3;

using TPeriodValues = std::array<double, ratePeriodCount>;
using TBandValues = std::array<double, bandCount>;

// One band of one month record.
struct TMonthBand {
    TPeriodValues periodKwh{};  // kWh in the base period, rate change 1, rate change 2
    TPeriodValues periodRate{}; // the rate applied to each period's kWh (0 where the period had no reading)
    TPeriodValues periodCost{};
    double kwh = 0; // sums of the three periods
    double cost = 0;
    double dailyKwh = 0; // kwh / days of the month part
    double dailyCost = 0;
};

// One calendar month of a read cycle (or the part of it inside the cycle).
struct TByMonth {
    QString name; // the month's name in the month list of the cycle
    QDate start;  // first day
    QDate end;    // last day (the bill's To date in the last month), included
    int days = 0; // start to end, both included
    int year = 0;
    int month = 0; // 1 to 12
    std::array<TMonthBand, bandCount> bands{};
    double solarKwh = 0;
    double solarIncome = 0;
    double solarPerDay = 0;
    double solarPerDayIncome = 0;

    double totalKwh() const; // the four bands
};

// The statistics of one analysed read cycle, built anew by every analysis run.
struct TReadingStats {
    QDate firstDate;                              // date of the first reading (by id)
    QDate lastDate;                               // date of the last reading (by id)
    QDate dateFrom, dateTo;                       // the days the bill covers, both included
    QDate rate1From, rate1To, rate2From, rate2To; // invalid when the bill does not set them

    TPeriodValues peakRate{};
    TPeriodValues shoulderRate{};
    TPeriodValues offPeakRate{};
    TPeriodValues controlledLoadRate{};
    TPeriodValues meterRate{};

    TBandValues bandKwh{};
    TBandValues bandCost{};
    double totalKwh = 0;
    double totalCost = 0;
    double billTotalKwh = 0;
    TBandValues sumOfMonthDaily{};
    double sumOfMonthDailyAll = 0;
    TBandValues baseDailyCost{};
    TBandValues baseTotalCost{};

    int days = 0; // dateFrom to dateTo: the one day count of every daily figure and the meter charge
    double months = 0;
    int readMonth = 0;
    std::vector<TByMonth> monthRecords;

    double solarRate = 0;
    double solarKwh = 0;
    double solarPerDay = 0;
    double solarPerDayIncome = 0;
    double solarPerMonth = 0;
    double solarPerMonthIncome = 0;

    const TPeriodValues& bandRates(int band) const;
    TPeriodValues& bandRates(int band);
};

// The averages shown in the Daily and Monthly columns. Recomputed for every show, never
// accumulated across cycles; reset() keeps the dual-rate flag, the deemed off-peak figures and
// the GST factor.
struct CycleAverages {
    int days = 0;
    bool dualRate = false;
    double dailyTotalKwh = 0;
    double monthlyTotalKwh = 0;
    TBandValues dailyKwh{};
    TBandValues dailyCost{};
    TBandValues monthlyKwh{};
    TBandValues monthlyCost{};
    double solarPerDay = 0;
    double solarPerMonth = 0;
    double solarPerDayIncome = 0;
    double solarPerMonthIncome = 0;
    double concessionRate = 0;
    double concessionKwh = 0;
    double meterChargeTotal = 0;
    double meterGst = 0;
    bool openingBalanceCredit = false;
    double gstFactor = 1.1;
    // Dual-rate meters: the bill's offpeakKwh / (peakKwh + offpeakKwh), and the kWh of the cycle's
    // summed peak total deemed off peak when the meter data give no off-peak kWh (0 otherwise).
    double offPeakRatio = 0;
    double deemedOffPeakKwh = 0;

    void reset();
};

// The figures of one bill verification, in dollars.
struct TBillTotals {
    double runningTotal = 0;
    double gst = 0;
    double kwhCharges = 0;
    double concessionKwh = 0;
    double concession = 0;
    double rebate = 0;
    double otherDiscount = 0;
    double meterCharges = 0;
    double meterGst = 0;
    double payOnTimeDiscount = 0;
    double payOnTimePercent = 0;
    double openingBalance = 0; // carried in: a debit above 0, a credit below 0
    double billTotal = 0;      // the bill field billTotal; after the comparison the size of the difference
    double solarCredit = 0;
    BillOutcome outcome = BillOutcome::noDifference; // the verdict's
    TBillVerdict verdict;
    QString nmi;
};

// Band kinds of a half-hour interval; they select the rate.
enum IntervalBandKind { kindPeak = 0, kindOffPeak = 1, kindShoulder = 2, kindControlled = 3 };

// One half-hour reading of a day with its band and rates.
struct TInterval {
    QString timeLabel; // "h:mm am/pm"
    QString band;      // "PEAK", "OFFPEAK", "SHOULDER" or "CONTROLLED"
    int bandKind = kindPeak;
    double kwh = 0;         // 0 for a shoulder reading
    double shoulderKwh = 0; // the kWh of a shoulder reading
    double peakPart = 0;
    double controlledLoad = 0;
    bool isPeak = false;
    double peakRate = 0;
    double shoulderRate = 0;
    double offPeakRate = 0;
    double controlledLoadRate = 0;
    double solarRate = 0;
    double solarKwh = 0;
};

// One day of a read cycle with its intervals in reading order.
struct TDay {
    QDate date; // the cycle's first day plus whole days
    std::vector<TInterval> intervals;
};
