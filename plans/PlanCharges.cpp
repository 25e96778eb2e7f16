#include "plans/PlanCharges.h"

#include "plans/PlanWindows.h"

#include <algorithm>

namespace {

QString money(double v) {
    return QString::number(v, 'f', 2);
}

bool meets(const QDate& from, const QDate& to, const QDate& first, const QDate& last) {
    return (!from.isValid() || from <= last) && (!to.isValid() || to >= first);
}

QString conditionOf(const TDiscount& d) {
    if (d.category == QLatin1String("PAY_ON_TIME"))
        return QStringLiteral("if you pay on time");
    if (d.category == QLatin1String("DIRECT_DEBIT"))
        return QStringLiteral("if you pay by direct debit");
    return QStringLiteral("if you meet the conditions of \"%1\"").arg(d.name);
}

// How often a periodic fee falls in the span; empty for a fee without a period.
std::optional<double> timesInSpan(const QString& term, int days, double months) {
    if (term == QLatin1String("DAILY"))
        return double(days);
    if (term == QLatin1String("WEEKLY"))
        return days / 7.0;
    if (term == QLatin1String("MONTHLY"))
        return months;
    if (term == QLatin1String("BIANNUAL"))
        return months / 6.0;
    if (term == QLatin1String("ANNUAL"))
        return months / 12.0;
    return std::nullopt;
}

bool blocksUseHolidays(const std::vector<TRateBlock>& blocks) {
    return BuildSlotTable(blocks).usesHolidays;
}

} // namespace

double GstRate() {
    return 0.1;
}

const TControlledLoad* ChooseControlledLoad(const TPlan& plan, const QDate& first, const QDate& last,
                                            QStringList& notes) {
    const TControlledLoad* chosen = nullptr;
    for (const TControlledLoad& c : plan.controlledLoads) {
        if (!meets(c.startDate, c.endDate, first, last))
            notes << QStringLiteral("controlled-load tariff \"%1\" (%2) does not apply in the span's dates")
                         .arg(c.name, c.path);
        else if (chosen)
            notes << QStringLiteral(
                         "controlled-load tariff \"%1\" (%2) not used: the plan's first one, \"%3\", prices "
                         "the controlled load")
                         .arg(c.name, c.path, chosen->name);
        else
            chosen = &c;
    }
    return chosen;
}

std::vector<const TFeedInTariff*> ChooseFeedIns(const TPlan& plan, const QDate& first, const QDate& last,
                                                bool premiumFeedIn, QStringList& notes) {
    std::vector<const TFeedInTariff*> chosen;
    for (const TFeedInTariff& f : plan.feedIns) {
        const auto samePayer = [&f](const TFeedInTariff* c) { return c->payerType == f.payerType; };
        if (f.scheme == QLatin1String("PREMIUM") && !premiumFeedIn)
            notes
                << QStringLiteral(
                       "feed-in tariff \"%1\" (%2) not applied: it is a premium scheme and the meter is not "
                       "in one")
                       .arg(f.name, f.path);
        else if (!meets(f.startDate, f.endDate, first, last))
            notes << QStringLiteral("feed-in tariff \"%1\" (%2) does not apply in the span's dates")
                         .arg(f.name, f.path);
        else if (const auto it = std::find_if(chosen.begin(), chosen.end(), samePayer); it != chosen.end())
            notes
                << QStringLiteral(
                       "feed-in tariff \"%1\" (%2) not applied: \"%3\" is the plan's feed-in tariff paid by "
                       "the same payer")
                       .arg(f.name, f.path, (*it)->name);
        else
            chosen.push_back(&f);
    }
    return chosen;
}

double DailySupplyOf(const TTariffPeriod& period, int dayNumber) {
    if (period.supplyBands.empty())
        return period.dailySupply;
    double upTo = 0;
    for (size_t i = 0; i < period.supplyBands.size(); ++i) {
        const TRateStep& band = period.supplyBands[i];
        if (i + 1 == period.supplyBands.size() || !band.volume)
            return band.unitPrice;
        upTo += *band.volume;
        if (dayNumber < upTo)
            return band.unitPrice;
    }
    return period.dailySupply;
}

qint64 DemandInstanceKey(TMeasurePeriod period, qint64 monthKey, int dayIndex, int tariffPeriodRun) {
    switch (period) {
    case TMeasurePeriod::day:
        return dayIndex;
    case TMeasurePeriod::month:
        return monthKey;
    default:
        return tariffPeriodRun;
    }
}

double DemandChargeOf(const TDemandCharge& charge, const TDemandMeasure& measure, TPlanCost& cost) {
    if (!charge.unit.isEmpty() && charge.unit != QLatin1String("KVA")) {
        cost.unpriced << QStringLiteral("demand charge \"%1\" (%2): its amount is per %3, not per kW")
                             .arg(charge.name, charge.path, charge.unit);
        return 0;
    }
    if (charge.unit == QLatin1String("KVA"))
        cost.notes << QStringLiteral(
                          "demand charge \"%1\" is per kVA: the meter's kW are taken as kVA (power factor 1)")
                          .arg(charge.name);
    double total = 0;
    for (const auto& [key, days] : measure.days) {
        const auto it = measure.maxKw.find(key);
        double kw = std::max(it == measure.maxKw.end() ? 0.0 : it->second, charge.minDemand);
        if (charge.maxDemand)
            kw = std::min(kw, *charge.maxDemand);
        total += charge.amount * kw * days;
    }
    return total;
}

QString StepPeriodText(const std::vector<TRateBlock>& blocks) {
    for (const TRateBlock& b : blocks)
        if (b.stepped())
            return b.period == TStepPeriod::day     ? QStringLiteral("day")
                   : b.period == TStepPeriod::month ? QStringLiteral("month")
                                                    : QStringLiteral("year");
    return QStringLiteral("year");
}

double MonthsOfSpan(const QDate& first, const QDate& last) {
    double months = 0;
    for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1)) {
        const QDate end = m.addDays(m.daysInMonth() - 1);
        const QDate from = std::max(m, first), to = std::min(end, last);
        months += double(from.daysTo(to) + 1) / m.daysInMonth();
    }
    return months;
}

void ApplyDiscountsAndFees(const TPlan& plan, const THalfHours& h, const TPricingOptions& options,
                           double usageCharges, TPlanCost& cost) {
    const QDate first = h.firstDay, last = h.lastDay();
    const double months = MonthsOfSpan(first, last);
    const double bills = months / plan.billMonths;
    const double bill = cost.supply + cost.usage + cost.controlledLoad + cost.demand;
    bool perBill = false;
    for (const TDiscount& d : plan.discounts) {
        double share = 1;
        if (d.endDate.isValid() && d.endDate < last)
            share = d.endDate < first ? 0.0 : double(first.daysTo(d.endDate) + 1) / h.dayCount;
        if (share <= 0) {
            cost.notes << QStringLiteral("discount \"%1\" ended on %2: not applied")
                              .arg(d.name, d.endDate.toString(Qt::ISODate));
            continue;
        }
        double amount = 0;
        if (d.method == QLatin1String("percentOfBill")) {
            amount = d.rate * bill;
        } else if (d.method == QLatin1String("percentOfUse")) {
            amount = d.rate * usageCharges;
        } else if (d.method == QLatin1String("fixedAmount")) {
            amount = d.amount * bills;
            perBill = true;
        } else {
            amount = d.rate * std::max(0.0, usageCharges - d.amount * bills);
            perBill = true;
        }
        amount = -amount * share;
        if (share < 1)
            cost.notes << QStringLiteral("discount \"%1\" ends on %2: applied to that part of the span")
                              .arg(d.name, d.endDate.toString(Qt::ISODate));
        if (d.type == QLatin1String("GUARANTEED")) {
            cost.discounts += amount;
            continue;
        }
        TConditionalDiscount c{conditionOf(d), d.name, amount, options.meetConditions};
        if (c.applied)
            cost.discounts += amount;
        cost.conditional.push_back(c);
    }
    if (perBill)
        cost.notes << QStringLiteral("amounts per bill counted for %1 bills of %2 months%3")
                          .arg(QString::number(bills, 'f', 2))
                          .arg(plan.billMonths)
                          .arg(plan.billMonthsGiven ? QString()
                                                    : QStringLiteral(" (the plan names no bill frequency)"));

    for (const TFee& f : plan.fees)
        if (const std::optional<double> times = timesInSpan(f.term, h.dayCount, months); times && f.amount)
            cost.fees += *f.amount * *times;
    cost.unpriced << UnpricedPartsOf(plan);
}

QStringList UnpricedPartsOf(const TPlan& plan) {
    QStringList parts;
    for (const TFee& f : plan.fees) {
        if (timesInSpan(f.term, 1, 1) && f.amount)
            continue;
        const QString what = f.amount ? QStringLiteral("$%1").arg(money(*f.amount))
                             : f.rate ? QStringLiteral("%1 %").arg(*f.rate * 100)
                                      : QStringLiteral("no amount");
        parts << QStringLiteral("fee %1 (%2, %3): %4")
                     .arg(f.type, f.term, what,
                          f.term == QLatin1String("PERCENT_OF_BILL")
                              ? QStringLiteral("depends on how the bill is paid")
                              : QStringLiteral("charged only when it arises, it "
                                               "has no period"));
    }
    for (const TPlanNote& g : plan.greenPower)
        parts << QStringLiteral("GreenPower \"%1\": not chosen").arg(g.name);
    for (const TPlanNote& i : plan.incentives)
        parts << QStringLiteral("incentive \"%1\": %2")
                     .arg(i.name, i.text.isEmpty() ? QStringLiteral("no amount") : i.text.left(120));
    for (const TPlanNote& m : plan.meteringCharges)
        parts << QStringLiteral("metering charge \"%1\" (from $%2): no period to price it by")
                     .arg(m.name, m.text);
    return parts;
}

void TellTimeAndHolidays(const TPlan& plan, const THalfHours& h, const TPricingOptions& options,
                         QStringList& notes) {
    bool local = plan.localTime;
    bool holidays = false;
    for (const TTariffPeriod& p : plan.tariffPeriods) {
        local = local || p.localTime.value_or(false);
        holidays = holidays || blocksUseHolidays(p.blocks);
        for (const TDemandCharge& d : p.demand)
            holidays = holidays || (d.window.days & publicHolidayBit);
    }
    for (const TControlledLoad& c : plan.controlledLoads)
        holidays = holidays || blocksUseHolidays(c.blocks);
    for (const TFeedInTariff& f : plan.feedIns)
        holidays = holidays || blocksUseHolidays(f.blocks);

    if (local && options.state == TState::unknown)
        notes << QStringLiteral(
            "the plan's times are local time, but the household's state is not set: they are "
            "taken as AEST");
    if (holidays && options.state == TState::unknown)
        notes << QStringLiteral(
            "the household's state is not set: public holidays are priced as their weekdays");
    if (holidays && options.state != TState::unknown)
        for (int year = h.firstDay.year(); year <= h.lastDay().year(); ++year)
            if (!HolidayYearKnown(year))
                notes << QStringLiteral(
                             "the public holidays of %1 are not known to the program (it carries %2 to %3): "
                             "they are priced as their weekdays")
                             .arg(year)
                             .arg(FirstHolidayYear())
                             .arg(LastHolidayYear());
    if (h.missing() > 0)
        notes << QStringLiteral("%1 half-hours of the span have no reading: nothing is counted for them")
                     .arg(h.missing());
    if (h.duplicates > 0)
        notes << QStringLiteral("%1 half-hours were read twice: the first reading is used").arg(h.duplicates);
    if (plan.pricingModel.startsWith(QLatin1String("FLEXIBLE")))
        notes << QStringLiteral(
                     "pricing model %1: its rates follow outside factors; priced at the published rates")
                     .arg(plan.pricingModel);
    else if (plan.pricingModel == QLatin1String("QUOTA"))
        notes << QStringLiteral("pricing model QUOTA: priced at the published rates and their steps");
}
