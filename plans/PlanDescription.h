#pragma once

#include "plans/PlanModel.h"

#include <QStringList>

// A plan told in lines, for "ohmix-cli plans check" and the comparison window's detail pane.

// The pricing model and time zone, then each season with its daily supply, its rates (GST
// excluded, as the plan gives them) and their windows, its demand charges; the controlled load,
// the feed-in tariffs, discounts and fees.
QStringList DescribePlan(const TPlan& plan);

// What the plan cannot price whatever the household's half-hours: fees without a period,
// GreenPower, incentives and metering charges, rates not per kWh, demand charges not per kW, and
// where its seasons or windows leave a gap or overlap.
QStringList CannotPrice(const TPlan& plan);

// "0.3000 $/kWh", or the steps: "0.2500 $/kWh for the first 10 kWh a day, then 0.3000 $/kWh".
QString RatesText(const TRateBlock& block);
