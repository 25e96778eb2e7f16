#pragma once

#include "plans/PlanPricing.h"

#include <QDate>
#include <QStringList>

#include <map>
#include <vector>

// The parts of a plan's price that follow from the span rather than from each half-hour: which
// controlled-load and feed-in tariffs apply, the daily supply, demand charges from their measured
// maxima, discounts and fees; and what the pricing says about time zones and public holidays.

double GstRate(); // 10 %

// The controlled-load tariff that prices the span: the first whose dates meet it. The others are
// told in notes.
const TControlledLoad* ChooseControlledLoad(const TPlan& plan, const QDate& first, const QDate& last,
                                            QStringList& notes);
// The feed-in tariffs that credit the span: the first of each payer whose dates meet it; a premium
// scheme only for a household in one. The others are told in notes.
std::vector<const TFeedInTariff*> ChooseFeedIns(const TPlan& plan, const QDate& first, const QDate& last,
                                                bool premiumFeedIn, QStringList& notes);

// The daily supply (GST excluded) of the dayNumber-th day a season charges in the span: banded
// supply charges count their bands in days from the start of the span.
double DailySupplyOf(const TTariffPeriod& period, int dayNumber);

// The highest demand of each measurement period of a demand charge, and its days in the span.
struct TDemandMeasure {
    std::map<qint64, double> maxKw;
    std::map<qint64, int> days;
    void measure(qint64 key, double kw) {
        double& m = maxKw[key];
        m = std::max(m, kw);
    }
    void countDay(qint64 key) { ++days[key]; }
};
// The measurement period a day belongs to: the day itself, its month, or the run of days of the
// tariff period (identified by its first day).
qint64 DemandInstanceKey(TMeasurePeriod period, qint64 monthKey, int dayIndex, int tariffPeriodRun);
// The charge (GST excluded): for every day of the span, the amount times the demand of the day's
// measurement period, clamped to minDemand..maxDemand.
double DemandChargeOf(const TDemandCharge& charge, const TDemandMeasure& measure, TPlanCost& cost);

// "day", "month" or "year": the step period of the first stepped block.
QString StepPeriodText(const std::vector<TRateBlock>& blocks);

// Months of the span, counting part-months by their days (1 April to 30 June is 3).
double MonthsOfSpan(const QDate& first, const QDate& last);

// Discounts (guaranteed ones applied; conditional ones listed, applied when the household meets
// them), fees (those with a period priced; the others listed), and what cannot be priced at all
// (GreenPower, incentives, metering charges). usageCharges is the usage of general and
// controlled-load kWh, incl. GST: what percent-of-use discounts take their share of.
void ApplyDiscountsAndFees(const TPlan& plan, const THalfHours& halfHours, const TPricingOptions& options,
                           double usageCharges, TPlanCost& cost);

// What of a plan is never priced, whatever the half-hours: fees without a period, GreenPower
// options, incentives and metering charges.
QStringList UnpricedPartsOf(const TPlan& plan);

// Notes on local time without a state, public holidays the program does not carry, half-hours
// without reading, and the pricing model.
void TellTimeAndHolidays(const TPlan& plan, const THalfHours& halfHours, const TPricingOptions& options,
                         QStringList& notes);
