#pragma once

#include "framework/KorvelMessages.h"
#include "plans/PlanPricing.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The comparison of a set of plans on a meter's half-hours: each plan priced, ranked by its total,
// set against what the household pays today, and shown per year when the span is not one.

// What the household pays today over the span: a plan it names, or "my bill" as the Bill
// Verification recomputes it.
struct TCurrentCost {
    QString label; // "my bill (read cycle 3, recomputed by the bill check)", "plan ABC123 (file.json)"
    double total = 0;
    bool isBill = false;
};

struct TComparisonRow {
    int rank = 0;
    TPlanCost cost;
    double perYear = 0;
    std::optional<double> vsCurrent;        // total less the current cost: negative saves
    std::optional<double> vsCurrentPerYear; // the same per year
};

struct TComparison {
    QDate first, last;
    int days = 0;
    double yearFactor = 1; // 365 / days, or 1 for a span of a year
    bool scaled = false;   // the per-year figures are scaled from a shorter (or longer) span
    std::optional<TCurrentCost> current;
    std::optional<TPlanCost> currentPlan; // the current plan's own breakdown, when it is a plan
    std::vector<TComparisonRow> rows;     // cheapest first

    // "The span is 92 days (2023-07-01 to 2023-09-30); per-year figures are its totals × 365 / 92."
    QString spanText() const;
    // "saves $123.45 a year against my bill (...)" / "costs $12.00 a year more than ..."; empty
    // without a current cost.
    QString savingText(const TComparisonRow& row) const;
};

// Prices every plan (one pass over the half-hours each) and ranks them; ties keep the order given.
TComparison ComparePlans(const std::vector<TPlan>& plans, const THalfHours& halfHours,
                         const TPricingOptions& options, std::optional<TCurrentCost> current = std::nullopt);
// The current cost of a plan priced on the same half-hours.
TCurrentCost CurrentCostOfPlan(const TPlanCost& cost);

// One CSV line per plan, ranked, after the header
// rank,planId,brand,name,total,supply,usage,controlledLoad,demand,feedIn,discounts,fees,gst,vsCurrent,unpriced
// (money in dollars incl. GST with 2 decimals, "." as decimal point; unpriced a ";"-separated list).
QString ComparisonCsvHeader();
QString ComparisonCsv(const TComparison& comparison);

// Writes ComparisonCsv to a file (whole or not at all). An error ("Plan Comparison") says why not;
// done says where.
TResult WriteComparisonCsv(const TComparison& comparison, const QString& path);

// Money as the comparison writes it: 2 decimals, "." as decimal point, no grouping.
QString MoneyText(double dollars);
