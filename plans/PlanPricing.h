#pragma once

#include "plans/AustralianStates.h"
#include "plans/MeterHalfHours.h"
#include "plans/PlanModel.h"

#include <QString>
#include <QStringList>

#include <vector>

// Pricing a meter's half-hours under a plan, in one pass over the half-hours.
//
// Money is in dollars including GST. Usage, supply, controlled-load and demand prices exclude GST
// in the plan and get 10 % added; feed-in credits carry none; fee amounts and fixed discounts
// include it. Credits (feed-in, discounts) are negative, so the total is the sum of the parts.

struct TPricingOptions {
    TState state = TState::unknown; // the household's state: local time and public holidays
    bool meetConditions = false;    // conditional discounts apply
    bool premiumFeedIn = false;     // the household is in a premium feed-in scheme
};

// The usage of one kind of window (PEAK, SHOULDER, OFF_PEAK, SINGLE_RATE, ...).
struct TUsageLine {
    QString type;
    double kwh = 0;
    double cost = 0; // incl. GST
};

// A discount that applies on a condition, told as "if you pay on time".
struct TConditionalDiscount {
    QString condition;
    QString name;
    double amount = 0; // negative, incl. GST
    bool applied = false;
};

struct TPlanCost {
    QString planId;
    QString brand;
    QString name;
    QString file;

    double supply = 0;
    double usage = 0;
    double controlledLoad = 0; // usage and supply of the controlled load
    double demand = 0;
    double feedIn = 0;    // negative
    double discounts = 0; // negative: the discounts applied
    double fees = 0;
    double gst = 0; // the GST the total includes
    double total = 0;

    std::vector<TUsageLine> usageByWindow;
    std::vector<TConditionalDiscount> conditional;
    QStringList unpriced; // what could not be priced, each with why
    QStringList notes;    // how something was priced (proration, time zone, overlaps resolved)

    int days = 0;
    double kwhUsed = 0;
    double kwhControlled = 0;
    double kwhExported = 0;
    double kwhUnpriced = 0; // used or controlled kWh that no rate priced
};

TPlanCost PricePlan(const TPlan& plan, const THalfHours& halfHours, const TPricingOptions& options);
