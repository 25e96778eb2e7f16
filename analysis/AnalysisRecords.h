#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <vector>

// The tariff bands of the analysis, in the order the pages list them.
enum AnalysisBand { bandPeak = 0, bandShoulder = 1, bandOffPeak = 2, bandControlledLoad = 3 };
constexpr int bandCount = 4;
// Rate periods of a bill: the base rates, then the rates of rate change 1 and rate change 2.
constexpr int ratePeriodCount = 3;

using TPeriodFloats = std::array<float, ratePeriodCount>;
using TBandFloats = std::array<float, bandCount>;

// One band of one month record.
struct TMonthBand {
    TPeriodFloats periodKwh{};   // kWh in the base period, rate change 1, rate change 2
    TPeriodFloats periodRate{};  // the rate applied to each period's kWh (0 where the period had no reading)
    TPeriodFloats periodCost{};
    float kwh = 0;  // sums of the three periods
    float cost = 0;
    float dailyKwh = 0;  // kwh / days of the month part
    float dailyCost = 0;
};

// One calendar month of a read cycle (or the part of it inside the cycle).
struct TByMonth {
    QString name;  // the month's name in the month list of the cycle
    QDate start;   // first day, from 00:00:01
    QDate end;     // last day, to 23:59:01; or the bill's To date, to 00:00:00 (endsAtMidnight)
    bool endsAtMidnight = false;
    int days = 0;
    int year = 0;
    int month = 0;  // 1 to 12
    std::array<TMonthBand, bandCount> bands{};
    float solarKwh = 0;
    float solarIncome = 0;
    float solarPerDay = 0;
    float solarPerDayIncome = 0;

    float totalKwh() const;  // the four bands
};

// The statistics of one analysed read cycle, built anew by every analysis run.
struct TReadingStats {
    QDate firstDate;  // date of the first reading (by id), from 00:00:01
    QDate lastDate;   // date of the last reading (by id), to 23:59:01
    QDate rate1From, rate1To, rate2From, rate2To;  // invalid when the bill does not set them

    TPeriodFloats peakRate{};
    TPeriodFloats shoulderRate{};
    TPeriodFloats offPeakRate{};
    TPeriodFloats controlledLoadRate{};
    TPeriodFloats meterRate{};

    TBandFloats bandKwh{};
    TBandFloats bandCost{};
    float totalKwh = 0;
    float totalCost = 0;
    float billTotalKwh = 0;
    TBandFloats sumOfMonthDaily{};
    float sumOfMonthDailyAll = 0;
    TBandFloats baseDailyCost{};
    TBandFloats baseTotalCost{};

    int days = 0;
    float months = 0;
    int readMonth = 0;
    std::vector<TByMonth> monthRecords;

    float solarRate = 0;
    float solarKwh = 0;
    float solarPerDay = 0;
    float solarPerDayIncome = 0;
    float solarPerMonth = 0;
    float solarPerMonthIncome = 0;

    const TPeriodFloats& bandRates(int band) const;
    TPeriodFloats& bandRates(int band);
};

// The averages shown in the Daily and Monthly columns. Recomputed for every show, never
// accumulated across cycles; reset() keeps the dual-rate flag and the GST factor.
struct CycleAverages {
    int days = 0;
    bool dualRate = false;
    float dailyTotalKwh = 0;
    float monthlyTotalKwh = 0;
    TBandFloats dailyKwh{};
    TBandFloats dailyCost{};
    TBandFloats monthlyKwh{};
    TBandFloats monthlyCost{};
    float solarPerDay = 0;
    float solarPerMonth = 0;
    float solarPerDayIncome = 0;
    float solarPerMonthIncome = 0;
    float concessionRate = 0;
    float concessionKwh = 0;
    float meterChargeTotal = 0;
    float meterGst = 0;
    bool openingBalanceCredit = false;
    float gstFactor = 1.1f;

    void reset();
};

// Outcome of comparing the recomputed bill with the billed total.
enum class BillOutcome { noDifference = 0, underCharged = 1, overCharged = 2 };

// The figures of one bill verification, in dollars.
struct TBillTotals {
    float runningTotal = 0;
    float gst = 0;
    float kwhCharges = 0;
    float concessionKwh = 0;
    float concession = 0;
    float rebate = 0;
    float otherDiscount = 0;
    float meterCharges = 0;
    float meterGst = 0;
    float payOnTimeDiscount = 0;
    float payOnTimePercent = 0;
    float openingBalance = 0;
    float billTotal = 0;
    float solarCredit = 0;
    BillOutcome outcome = BillOutcome::noDifference;
    QString nmi;
};

// Band kinds of a half-hour interval; they select the rate.
enum IntervalBandKind { kindPeak = 0, kindOffPeak = 1, kindShoulder = 2, kindControlled = 3 };

// One half-hour reading of a day with its band and rates.
struct TInterval {
    QString timeLabel;  // "h:mm am/pm"
    QString band;       // "PEAK", "OFFPEAK", "SHOULDER" or "CONTROLLED"
    int bandKind = kindPeak;
    float kwh = 0;          // 0 for a shoulder reading
    float shoulderKwh = 0;  // the kWh of a shoulder reading
    float peakPart = 0;
    float controlledLoad = 0;
    bool isPeak = false;
    float peakRate = 0;
    float shoulderRate = 0;
    float offPeakRate = 0;
    float controlledLoadRate = 0;
    float solarRate = 0;
    float solarKwh = 0;
};

// One day of a read cycle with its intervals in reading order.
struct TDay {
    QDate date;  // the cycle's first day plus whole days
    std::vector<TInterval> intervals;
};
