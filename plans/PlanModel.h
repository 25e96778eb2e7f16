#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A published retail electricity plan as read from its plan detail document (the Consumer Data
// Right "energy plan detail"). Prices are dollars; which of them include GST is said per field.
// Every part keeps the JSON path it was read from, so that what is said about it can name it.

// Days of a time window: bits 1 (Monday) to 7 (Sunday), as QDate::dayOfWeek counts, and
// publicHolidayBit for PUBLIC_HOLIDAYS.
constexpr unsigned publicHolidayBit = 1u << 8;
constexpr unsigned everyWeekday = 0xFEu; // bits 1 to 7
inline unsigned dayBit(int dayOfWeek) {
    return 1u << unsigned(dayOfWeek);
}

// A window of a day: it starts at startMinute and its last minute is endTime, so it ends at
// endMinute = endTime + 1 (exclusive, at most 1440). A window whose end is not after its start
// wraps past midnight. A half-hour belongs to the window in which it starts.
struct TTimeWindow {
    unsigned days = everyWeekday;
    int startMinute = 0;
    int endMinute = 1440;
    QString path;

    bool containsMinute(int minute) const {
        if (startMinute < endMinute)
            return minute >= startMinute && minute < endMinute;
        return minute >= startMinute || minute < endMinute; // wraps past midnight
    }
};

// One step of a stepped rate: unitPrice per kWh for the first `volume` kWh of the step's period;
// the last step (or one without volume) takes the rest.
struct TRateStep {
    double unitPrice = 0;
    std::optional<double> volume;
};

// The period in which step volumes count (ISO 8601 durations P1D, P1M, P1Y).
enum class TStepPeriod { day, month, year };

// A single rate or one time-of-use rate: its steps and, for a time-of-use rate, its windows.
struct TRateBlock {
    QString name;
    QString type; // PEAK, OFF_PEAK, SHOULDER, SHOULDER1, SHOULDER2, SOLAR_SPONGE; "SINGLE_RATE"
    std::vector<TRateStep> steps;
    TStepPeriod period = TStepPeriod::year;
    QString unit;                     // the measure unit when it is not kWh: the block cannot be priced
    std::vector<TTimeWindow> windows; // empty: every half-hour
    QString path;

    bool stepped() const { return steps.size() > 1; }
};

enum class TMeasurePeriod { day, month, tariffPeriod };

// A demand charge: amount ($ per kW per day, GST excluded) on the highest demand within its days
// and times over each measurement period, clamped to minDemand..maxDemand.
struct TDemandCharge {
    QString name;
    double amount = 0;
    TTimeWindow window;
    double minDemand = 0;
    std::optional<double> maxDemand;
    TMeasurePeriod measurementPeriod = TMeasurePeriod::month;
    TMeasurePeriod chargePeriod = TMeasurePeriod::month;
    QString unit; // KW (or absent) is priced; KVA is priced as kW; others cannot be
    QString path;
};

// A season of a plan (startDate to endDate as month and day, both included; it wraps past the new
// year when the end comes before the start). Seasons of the same charge type are alternatives; seasons
// of different charge types (NETWORK, RETAIL_SERVICE, ...) are parts of the price added together.
struct TTariffPeriod {
    QString name;
    int startMonth = 1, startDay = 1, endMonth = 12, endDay = 31;
    QString chargeType = QStringLiteral("OTHER");
    std::optional<bool> localTime;      // its own time zone; else the contract's
    double dailySupply = 0;             // $ a day, GST excluded
    std::vector<TRateStep> supplyBands; // banded daily supply: volume in days
    bool hasUsageRates = false;         // singleRate or timeOfUseRates
    std::vector<TRateBlock> blocks;
    std::vector<TDemandCharge> demand;
    QString path;

    bool covers(int month, int day) const;
};

// A controlled-load tariff: its rates (GST excluded) and its own daily supply charge.
struct TControlledLoad {
    QString name;
    double dailySupply = 0;
    std::vector<TRateBlock> blocks;
    QDate startDate, endDate; // invalid when open
    QString path;
};

// A solar feed-in tariff: credits on exported kWh, no GST. A time-varying tariff has one block per
// time variation; exports outside every block earn nothing.
struct TFeedInTariff {
    QString name;
    QString scheme;    // PREMIUM, CURRENT, VARIABLE, OTHER
    QString payerType; // RETAILER, GOVERNMENT
    bool timeVarying = false;
    std::vector<TRateBlock> blocks;
    QDate startDate, endDate;
    QString path;
};

struct TDiscount {
    QString name;
    QString type;      // GUARANTEED, CONDITIONAL, OTHER
    QString category;  // PAY_ON_TIME, DIRECT_DEBIT, GUARANTEED_DISCOUNT, OTHER (may be empty)
    QString method;    // percentOfBill, percentOfUse, fixedAmount, percentOverThreshold
    double rate = 0;   // a fraction: 0.05 is 5 %
    double amount = 0; // fixedAmount: $ incl. GST; percentOverThreshold: the usage threshold in $
    QDate endDate;
    QString path;
};

struct TFee {
    QString type; // MEMBERSHIP, EXIT, LATE_PAYMENT, ...
    QString term; // DAILY, WEEKLY, MONTHLY, BIANNUAL, ANNUAL, FIXED, PERCENT_OF_BILL, VARIABLE, n_YEAR
    std::optional<double> amount; // $ incl. GST
    std::optional<double> rate;
    QString description;
    QString path;
};

// Text-only parts: incentives, GreenPower options, metering charges.
struct TPlanNote {
    QString name;
    QString text;
    QString path;
};

struct TPlan {
    QString file; // where it was read from
    QString planId;
    QString displayName;
    QString brand;
    QString brandName;
    QString fuelType;
    QString customerType;
    QString effectiveFrom;
    QString effectiveTo;
    QStringList distributors;

    QString pricingModel;
    bool localTime = false; // timeZone LOCAL (else AEST)
    int billMonths = 3;     // the first billFrequency in months (3 when none is given)
    bool billMonthsGiven = false;
    std::vector<TTariffPeriod> tariffPeriods;
    std::vector<TControlledLoad> controlledLoads;
    std::vector<TFeedInTariff> feedIns;
    std::vector<TDiscount> discounts;
    std::vector<TFee> fees;
    std::vector<TPlanNote> greenPower;
    std::vector<TPlanNote> incentives;
    std::vector<TPlanNote> meteringCharges;

    // The brand's display name, or the brand when it has none.
    QString brandText() const { return brandName.isEmpty() ? brand : brandName; }
};
