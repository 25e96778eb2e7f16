// Pricing a meter's half-hours under a plan: one pass over the half-hours prices usage, controlled
// load, feed-in and demand; supply, discounts and fees follow from the span.
#include "plans/PlanPricing.h"

#include "plans/PlanCharges.h"
#include "plans/PlanWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString kwhText(double kwh) {
    return QString::number(kwh, 'f', 3);
}

// A day of the plan's calendar, with what the steps and demand charges count by.
struct LocalDay {
    QDate date;
    int dayOfWeek = 1;
    int holidayFrom = -1; // minute from which it is a public holiday; -1 none
    qint64 monthKey = 0;
    qint64 yearKey = 0;
    double monthShare = 1; // the share of the month (of the year) inside the span
    double yearShare = 1;
};

// Where each AEST half-hour falls in a clock: its day (index into the calendar, whose entry 0 is
// the day before the span) and its half-hour of that day.
struct Clock {
    std::vector<std::int16_t> day;
    std::vector<std::int8_t> slot;
};

Clock clockOf(const THalfHours& h, bool local, TState state) {
    Clock c;
    const size_t n = size_t(h.dayCount) * halfHoursPerDay;
    c.day.resize(n);
    c.slot.resize(n);
    for (int d = 0; d < h.dayCount; ++d) {
        const QDate day = h.firstDay.addDays(d);
        const int first = local ? LocalOffsetMinutes(state, day, 0) : 0;
        const int last = local ? LocalOffsetMinutes(state, day, 23 * 60 + 30) : 0;
        for (int s = 0; s < halfHoursPerDay; ++s) {
            const int offset = first == last ? first : LocalOffsetMinutes(state, day, s * 30);
            int slot = s + offset / 30;
            int dayIndex = d + 1;
            if (slot < 0) {
                slot += halfHoursPerDay;
                --dayIndex;
            } else if (slot >= halfHoursPerDay) {
                slot -= halfHoursPerDay;
                ++dayIndex;
            }
            c.day[h.index(d, s)] = std::int16_t(dayIndex);
            c.slot[h.index(d, s)] = std::int8_t(slot);
        }
    }
    return c;
}

std::vector<LocalDay> calendarOf(const THalfHours& h, TState state) {
    std::vector<LocalDay> days(size_t(h.dayCount) + 2);
    const QDate first = h.firstDay, last = h.lastDay();
    for (size_t i = 0; i < days.size(); ++i) {
        LocalDay& l = days[i];
        l.date = first.addDays(qint64(i) - 1);
        l.dayOfWeek = l.date.dayOfWeek();
        l.holidayFrom = PublicHolidayFrom(state, l.date);
        l.monthKey = l.date.year() * 12 + l.date.month();
        l.yearKey = l.date.year();
        const QDate monthStart(l.date.year(), l.date.month(), 1);
        const QDate monthEnd = monthStart.addDays(monthStart.daysInMonth() - 1);
        const QDate yearStart(l.date.year(), 1, 1), yearEnd(l.date.year(), 12, 31);
        const auto inSpan = [&](const QDate& a, const QDate& b) {
            const QDate from = std::max(a, first), to = std::min(b, last);
            return to < from ? 0.0 : double(from.daysTo(to) + 1);
        };
        l.monthShare = std::min(1.0, inSpan(monthStart, monthEnd) / monthStart.daysInMonth());
        l.yearShare = std::min(1.0, inSpan(yearStart, yearEnd) / yearStart.daysInYear());
    }
    return days;
}

struct StepCounter {
    qint64 key = std::numeric_limits<qint64>::min();
    double used = 0;
};

// The cost (GST excluded) of kwh at a block's stepped rates, counting the steps' volumes within
// the block's period; the volumes of a period only partly in the span are prorated.
double priceSteps(const TRateBlock& b, StepCounter& counter, const LocalDay& day, qint64 dayKey, double kwh,
                  bool& prorated) {
    if (b.steps.empty())
        return 0;
    if (b.steps.size() == 1)
        return kwh * b.steps.front().unitPrice;
    const qint64 key = b.period == TStepPeriod::day     ? dayKey
                       : b.period == TStepPeriod::month ? day.monthKey
                                                        : day.yearKey;
    const double share = b.period == TStepPeriod::day     ? 1.0
                         : b.period == TStepPeriod::month ? day.monthShare
                                                          : day.yearShare;
    if (counter.key != key) {
        counter.key = key;
        counter.used = 0;
    }
    if (share < 1)
        prorated = true;
    double cost = 0, left = kwh, limit = 0;
    for (size_t i = 0; i < b.steps.size() && left > 0; ++i) {
        const TRateStep& s = b.steps[i];
        const bool last = i + 1 == b.steps.size() || !s.volume;
        if (!last) {
            limit += *s.volume * share;
            if (counter.used >= limit)
                continue;
        }
        const double take = last ? left : std::min(left, limit - counter.used);
        cost += take * s.unitPrice;
        counter.used += take;
        left -= take;
    }
    return cost;
}

// A list of blocks with its window table and step counters.
struct PricedBlocks {
    const std::vector<TRateBlock>* blocks = nullptr;
    TSlotTable table;
    std::vector<StepCounter> counters;
    std::vector<int> lines; // per block: its usage line, -1 until first used
    bool local = false;
    bool prorated = false;

    void set(const std::vector<TRateBlock>& b, bool inLocalTime) {
        blocks = &b;
        table = BuildSlotTable(b);
        counters.assign(b.size(), StepCounter{});
        lines.assign(b.size(), -1);
        local = inLocalTime;
    }
    // The block of a half-hour of a day, -1 when it is in no window.
    int blockAt(const LocalDay& day, int slot, bool holiday) const {
        return table.block[size_t(table.kindOf(day.dayOfWeek, holiday))][size_t(slot)];
    }
};

bool dateIn(const QDate& day, const QDate& from, const QDate& to) {
    return (!from.isValid() || day >= from) && (!to.isValid() || day <= to);
}

class Pricer {
public:
    Pricer(const TPlan& plan, const THalfHours& h, const TPricingOptions& o)
        : m_plan(plan), m_h(h), m_options(o) {}
    TPlanCost run();

private:
    void prepare();
    void priceHalfHours();
    void priceUsage(size_t i, int contractDayIndex);
    void priceControlled(size_t i, double kwh);
    void priceExport(size_t i, double kwh);
    void measureDemand(size_t i, double kwh);
    void priceSupplyAndDemand();
    void tell();
    const Clock& clock(bool local) const { return local ? m_localClock : m_aestClock; }
    int lineOf(const QString& type); // the index of the usage line of a window type

    const TPlan& m_plan;
    const THalfHours& m_h;
    TPricingOptions m_options;
    TPlanCost m_cost;

    Clock m_aestClock, m_localClock;
    std::vector<LocalDay> m_days;                 // the calendar: the day before the span to the day after
    std::vector<std::uint8_t> m_holiday;          // per half-hour: a public holiday in the state's local time
    std::vector<std::vector<int>> m_runs;         // per tariff period and day: the first day of its run
    QStringList m_layers;                         // charge types with usage rates
    std::vector<std::vector<int>> m_seasonOfDay;  // per layer, per calendar day: the usage period, -1
    std::vector<PricedBlocks> m_periods;          // per tariff period
    std::vector<double> m_gapKwh, m_windowGapKwh; // per layer; per period
    std::vector<std::vector<double>> m_unitKwh;   // per period and block: kWh at rates not in kWh
    const TControlledLoad* m_controlled = nullptr;
    PricedBlocks m_controlledBlocks;
    double m_controlledGapKwh = 0;
    std::vector<const TFeedInTariff*> m_feedIns;
    std::vector<PricedBlocks> m_feedInBlocks;
    double m_exportUnpaidKwh = 0;
    std::vector<std::vector<TDemandMeasure>> m_demand; // per period and charge
    double m_usageEx = 0, m_controlledEx = 0, m_controlledSupplyEx = 0, m_supplyEx = 0, m_demandEx = 0,
           m_credit = 0;
};

int Pricer::lineOf(const QString& type) {
    for (size_t i = 0; i < m_cost.usageByWindow.size(); ++i)
        if (m_cost.usageByWindow[i].type == type)
            return int(i);
    m_cost.usageByWindow.push_back(TUsageLine{type, 0, 0});
    return int(m_cost.usageByWindow.size()) - 1;
}

void Pricer::prepare() {
    const bool local = m_plan.localTime;
    m_aestClock = clockOf(m_h, false, m_options.state);
    m_days = calendarOf(m_h, m_options.state);
    // Public holidays are the state's days in its own time, whatever time zone a plan's windows use.
    m_localClock = clockOf(m_h, true, m_options.state);
    m_holiday.assign(m_localClock.day.size(), 0);
    for (size_t i = 0; i < m_holiday.size(); ++i) {
        const LocalDay& day = m_days[size_t(m_localClock.day[i])];
        m_holiday[i] = day.holidayFrom >= 0 && m_localClock.slot[i] * 30 >= day.holidayFrom;
    }
    // Usage seasons by charge type, the first covering period of each day.
    for (const TTariffPeriod& p : m_plan.tariffPeriods)
        if (p.hasUsageRates && !m_layers.contains(p.chargeType))
            m_layers << p.chargeType;
    m_seasonOfDay.assign(size_t(m_layers.size()), std::vector<int>(m_days.size(), -1));
    m_runs.assign(m_plan.tariffPeriods.size(), std::vector<int>(m_days.size(), -1));
    for (size_t day = 0; day < m_days.size(); ++day)
        for (size_t k = 0; k < m_plan.tariffPeriods.size(); ++k) {
            const TTariffPeriod& p = m_plan.tariffPeriods[k];
            const QDate& d = m_days[day].date;
            if (p.covers(d.month(), d.day()))
                m_runs[k][day] = day > 0 && m_runs[k][day - 1] >= 0 ? m_runs[k][day - 1] : int(day);
            const int layer = int(m_layers.indexOf(p.chargeType));
            if (p.hasUsageRates && layer >= 0 && m_seasonOfDay[size_t(layer)][day] < 0 &&
                p.covers(d.month(), d.day()))
                m_seasonOfDay[size_t(layer)][day] = int(k);
        }
    m_periods.resize(m_plan.tariffPeriods.size());
    m_unitKwh.resize(m_plan.tariffPeriods.size());
    m_windowGapKwh.assign(m_plan.tariffPeriods.size(), 0.0);
    m_gapKwh.assign(size_t(m_layers.size()), 0.0);
    m_demand.resize(m_plan.tariffPeriods.size());
    for (size_t k = 0; k < m_plan.tariffPeriods.size(); ++k) {
        const TTariffPeriod& p = m_plan.tariffPeriods[k];
        m_periods[k].set(p.blocks, p.localTime.value_or(local));
        m_unitKwh[k].assign(p.blocks.size(), 0.0);
        m_demand[k].resize(p.demand.size());
    }

    m_controlled = ChooseControlledLoad(m_plan, m_h.firstDay, m_h.lastDay(), m_cost.notes);
    if (m_controlled)
        m_controlledBlocks.set(m_controlled->blocks, local);
    m_feedIns = ChooseFeedIns(m_plan, m_h.firstDay, m_h.lastDay(), m_options.premiumFeedIn, m_cost.notes);
    m_feedInBlocks.resize(m_feedIns.size());
    for (size_t f = 0; f < m_feedIns.size(); ++f)
        m_feedInBlocks[f].set(m_feedIns[f]->blocks, local);
}

void Pricer::priceUsage(size_t i, int contractDayIndex) {
    const double kwh = m_h.used[i];
    m_cost.kwhUsed += kwh;
    for (int layer = 0; layer < m_layers.size(); ++layer) {
        const int k = m_seasonOfDay[size_t(layer)][size_t(contractDayIndex)];
        if (k < 0) {
            m_gapKwh[size_t(layer)] += kwh;
            continue;
        }
        PricedBlocks& period = m_periods[size_t(k)];
        const Clock& c = clock(period.local);
        const int dayIndex = c.day[i];
        const LocalDay& day = m_days[size_t(dayIndex)];
        const int b = period.blockAt(day, c.slot[i], m_holiday[i]);
        if (b < 0) {
            m_windowGapKwh[size_t(k)] += kwh;
            continue;
        }
        const TRateBlock& block = (*period.blocks)[size_t(b)];
        if (!block.unit.isEmpty()) {
            m_unitKwh[size_t(k)][size_t(b)] += kwh;
            continue;
        }
        const double cost =
            priceSteps(block, period.counters[size_t(b)], day, dayIndex, kwh, period.prorated);
        m_usageEx += cost;
        int& lineIndex = period.lines[size_t(b)];
        if (lineIndex < 0)
            lineIndex = lineOf(block.type);
        TUsageLine& l = m_cost.usageByWindow[size_t(lineIndex)];
        l.cost += cost * (1 + GstRate());
        if (layer == 0)
            l.kwh += kwh;
    }
}

void Pricer::priceControlled(size_t i, double kwh) {
    m_cost.kwhControlled += kwh;
    if (!m_controlled) {
        m_controlledGapKwh += kwh;
        return;
    }
    const Clock& c = clock(m_controlledBlocks.local);
    const LocalDay& day = m_days[size_t(c.day[i])];
    if (!dateIn(day.date, m_controlled->startDate, m_controlled->endDate)) {
        m_controlledGapKwh += kwh;
        return;
    }
    const int b = m_controlledBlocks.blockAt(day, c.slot[i], m_holiday[i]);
    if (b < 0 || !(*m_controlledBlocks.blocks)[size_t(b)].unit.isEmpty()) {
        m_controlledGapKwh += kwh;
        return;
    }
    m_controlledEx +=
        priceSteps((*m_controlledBlocks.blocks)[size_t(b)], m_controlledBlocks.counters[size_t(b)], day,
                   c.day[i], kwh, m_controlledBlocks.prorated);
}

void Pricer::priceExport(size_t i, double kwh) {
    m_cost.kwhExported += kwh;
    bool paid = false;
    for (size_t f = 0; f < m_feedIns.size(); ++f) {
        PricedBlocks& blocks = m_feedInBlocks[f];
        const Clock& c = clock(blocks.local);
        const LocalDay& day = m_days[size_t(c.day[i])];
        if (!dateIn(day.date, m_feedIns[f]->startDate, m_feedIns[f]->endDate))
            continue;
        const int b = blocks.blockAt(day, c.slot[i], m_holiday[i]);
        if (b < 0 || !(*blocks.blocks)[size_t(b)].unit.isEmpty())
            continue;
        m_credit += priceSteps((*blocks.blocks)[size_t(b)], blocks.counters[size_t(b)], day, c.day[i], kwh,
                               blocks.prorated);
        paid = true;
    }
    if (!paid)
        m_exportUnpaidKwh += kwh;
}

void Pricer::measureDemand(size_t i, double kwh) {
    const double kw = kwh * 2; // a half-hour's kWh as its average kW
    for (size_t k = 0; k < m_plan.tariffPeriods.size(); ++k) {
        const TTariffPeriod& p = m_plan.tariffPeriods[k];
        if (p.demand.empty())
            continue;
        const bool local = p.localTime.value_or(m_plan.localTime);
        const Clock& c = clock(local);
        const int dayIndex = c.day[i];
        const LocalDay& day = m_days[size_t(dayIndex)];
        if (m_runs[k][size_t(dayIndex)] < 0)
            continue;
        const bool holiday = m_holiday[i];
        for (size_t d = 0; d < p.demand.size(); ++d) {
            const TDemandCharge& charge = p.demand[d];
            const unsigned dayBits =
                holiday && (charge.window.days & publicHolidayBit) ? publicHolidayBit : dayBit(day.dayOfWeek);
            if (!(charge.window.days & dayBits) || !charge.window.containsMinute(c.slot[i] * 30))
                continue;
            m_demand[k][d].measure(DemandInstanceKey(charge.measurementPeriod, day.monthKey, dayIndex,
                                                     m_runs[k][size_t(dayIndex)]),
                                   kw);
        }
    }
}

void Pricer::priceHalfHours() {
    const Clock& contract = clock(m_plan.localTime);
    for (int d = 0; d < m_h.dayCount; ++d)
        for (int s = 0; s < halfHoursPerDay; ++s) {
            const size_t i = m_h.index(d, s);
            if (!m_h.read[i])
                continue;
            priceUsage(i, contract.day[i]);
            if (m_h.controlled[i] > 0)
                priceControlled(i, m_h.controlled[i]);
            if (m_h.exported[i] > 0)
                priceExport(i, m_h.exported[i]);
            measureDemand(i, m_h.used[i]);
        }
}

void Pricer::priceSupplyAndDemand() {
    std::vector<int> bandDays(m_plan.tariffPeriods.size(), 0);
    for (int d = 0; d < m_h.dayCount; ++d) {
        const LocalDay& day = m_days[size_t(d) + 1];
        for (size_t k = 0; k < m_plan.tariffPeriods.size(); ++k) {
            const TTariffPeriod& p = m_plan.tariffPeriods[k];
            const int layer = int(m_layers.indexOf(p.chargeType));
            // A usage season pays supply on the days it prices; any other period on the days it covers.
            const bool pays = p.hasUsageRates
                                  ? layer >= 0 && m_seasonOfDay[size_t(layer)][size_t(d) + 1] == int(k)
                                  : p.covers(day.date.month(), day.date.day());
            if (!pays)
                continue;
            m_supplyEx += DailySupplyOf(p, bandDays[k]++);
            for (size_t c = 0; c < p.demand.size(); ++c)
                m_demand[k][c].countDay(DemandInstanceKey(p.demand[c].measurementPeriod, day.monthKey, d + 1,
                                                          m_runs[k][size_t(d) + 1]));
        }
    }
    if (m_controlled && m_cost.kwhControlled > 0)
        for (int d = 0; d < m_h.dayCount; ++d)
            if (dateIn(m_days[size_t(d) + 1].date, m_controlled->startDate, m_controlled->endDate))
                m_controlledSupplyEx += m_controlled->dailySupply;
    for (size_t k = 0; k < m_plan.tariffPeriods.size(); ++k)
        for (size_t c = 0; c < m_plan.tariffPeriods[k].demand.size(); ++c)
            m_demandEx += DemandChargeOf(m_plan.tariffPeriods[k].demand[c], m_demand[k][c], m_cost);
}

void Pricer::tell() {
    QStringList& unpriced = m_cost.unpriced;
    for (int layer = 0; layer < m_layers.size(); ++layer)
        if (m_gapKwh[size_t(layer)] > 0)
            unpriced << QStringLiteral("%1 kWh used on days no tariff period covers%2")
                            .arg(kwhText(m_gapKwh[size_t(layer)]),
                                 m_layers.size() > 1 ? QStringLiteral(" (%1 charges)").arg(m_layers[layer])
                                                     : QString());
    for (size_t k = 0; k < m_plan.tariffPeriods.size(); ++k) {
        const TTariffPeriod& p = m_plan.tariffPeriods[k];
        if (m_windowGapKwh[k] > 0)
            unpriced << QStringLiteral("%1 kWh used in no usage window of %2 (\"%3\")")
                            .arg(kwhText(m_windowGapKwh[k]), p.path, p.name);
        for (size_t b = 0; b < p.blocks.size(); ++b)
            if (m_unitKwh[k][b] > 0)
                unpriced << QStringLiteral("%1 kWh at \"%2\" of %3: its rates are per %4, not per kWh")
                                .arg(kwhText(m_unitKwh[k][b]), p.blocks[b].name, p.path, p.blocks[b].unit);
        if (m_periods[k].prorated)
            m_cost.notes << QStringLiteral(
                                "steps of %1 counted per %2 with their volumes prorated for the part "
                                "of the period inside the span")
                                .arg(p.path, StepPeriodText(p.blocks));
    }
    if (m_controlledGapKwh > 0)
        unpriced << (m_controlled
                         ? QStringLiteral(
                               "%1 kWh of controlled load outside the windows or dates of %2 (\"%3\")")
                               .arg(kwhText(m_controlledGapKwh), m_controlled->path, m_controlled->name)
                         : QStringLiteral("%1 kWh of controlled load: the plan has no controlled-load rate")
                               .arg(kwhText(m_controlledGapKwh)));
    if (m_controlledBlocks.prorated)
        m_cost.notes << QStringLiteral(
            "controlled-load steps prorated for the part of their period inside the span");
    if (m_exportUnpaidKwh > 0)
        m_cost.notes << (m_feedIns.empty()
                             ? QStringLiteral(
                                   "%1 kWh exported earn nothing: no feed-in tariff of the plan applies")
                                   .arg(kwhText(m_exportUnpaidKwh))
                             : QStringLiteral(
                                   "%1 kWh exported outside the feed-in tariff's times or dates earn nothing")
                                   .arg(kwhText(m_exportUnpaidKwh)));
    m_cost.kwhUnpriced = m_controlledGapKwh;
    for (double g : m_gapKwh)
        m_cost.kwhUnpriced += g;
    for (double g : m_windowGapKwh)
        m_cost.kwhUnpriced += g;
    for (const auto& perBlock : m_unitKwh)
        for (double g : perBlock)
            m_cost.kwhUnpriced += g;
    TellTimeAndHolidays(m_plan, m_h, m_options, m_cost.notes);
    for (const QString& problem : PlanProblems(m_plan))
        m_cost.notes << problem;
}

TPlanCost Pricer::run() {
    m_cost.planId = m_plan.planId;
    m_cost.brand = m_plan.brandText();
    m_cost.name = m_plan.displayName;
    m_cost.file = m_plan.file;
    m_cost.days = m_h.dayCount;
    prepare();
    priceHalfHours();
    priceSupplyAndDemand();
    tell();
    const double gst = 1 + GstRate();
    m_cost.supply = m_supplyEx * gst;
    m_cost.usage = m_usageEx * gst;
    m_cost.controlledLoad = (m_controlledEx + m_controlledSupplyEx) * gst;
    m_cost.demand = m_demandEx * gst;
    m_cost.feedIn = -m_credit;
    ApplyDiscountsAndFees(m_plan, m_h, m_options, (m_usageEx + m_controlledEx) * gst, m_cost);
    m_cost.gst = (m_supplyEx + m_usageEx + m_controlledEx + m_controlledSupplyEx + m_demandEx) * GstRate() +
                 (m_cost.discounts + m_cost.fees) / (1 + 1 / GstRate());
    m_cost.total = m_cost.supply + m_cost.usage + m_cost.controlledLoad + m_cost.demand + m_cost.feedIn +
                   m_cost.discounts + m_cost.fees;
    return m_cost;
}

} // namespace

TPlanCost PricePlan(const TPlan& plan, const THalfHours& halfHours, const TPricingOptions& options) {
    return Pricer(plan, halfHours, options).run();
}
