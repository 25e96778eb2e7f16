#include "plans/PlanDescription.h"

#include "plans/PlanCharges.h"
#include "plans/PlanWindows.h"

namespace {

QString price(double dollars) {
    return QString::number(dollars, 'f', 4);
}

QString monthDay(int month, int day) {
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

QString windowsText(const std::vector<TTimeWindow>& windows) {
    QStringList parts;
    for (const TTimeWindow& w : windows)
        parts << DaysText(w.days) + QLatin1Char(' ') + WindowTimesText(w);
    return parts.join(QStringLiteral("; "));
}

QString blockText(const TRateBlock& b) {
    QString text = QStringLiteral("%1 \"%2\": %3").arg(b.type, b.name, RatesText(b));
    if (!b.windows.empty())
        text += QStringLiteral(" (%1)").arg(windowsText(b.windows));
    return text;
}

QString periodWord(TMeasurePeriod p) {
    return p == TMeasurePeriod::day     ? QStringLiteral("day")
           : p == TMeasurePeriod::month ? QStringLiteral("month")
                                        : QStringLiteral("tariff period");
}

} // namespace

QString RatesText(const TRateBlock& b) {
    if (b.steps.empty())
        return QStringLiteral("no rate");
    const QString unit = b.unit.isEmpty() ? QStringLiteral("kWh") : b.unit;
    if (b.steps.size() == 1)
        return QStringLiteral("%1 $/%2").arg(price(b.steps.front().unitPrice), unit);
    const QString per = b.period == TStepPeriod::day     ? QStringLiteral("a day")
                        : b.period == TStepPeriod::month ? QStringLiteral("a month")
                                                         : QStringLiteral("a year");
    QStringList parts;
    for (size_t i = 0; i < b.steps.size(); ++i) {
        const TRateStep& s = b.steps[i];
        const bool last = i + 1 == b.steps.size() || !s.volume;
        if (last) {
            parts << (i == 0 ? QString() : QStringLiteral("then ")) +
                         QStringLiteral("%1 $/%2").arg(price(s.unitPrice), unit);
            break;
        }
        parts << (i == 0 ? QString() : QStringLiteral("then ")) +
                     QStringLiteral("%1 $/%2 for the %3 %4 kWh %5")
                         .arg(price(s.unitPrice), unit,
                              i == 0 ? QStringLiteral("first") : QStringLiteral("next"))
                         .arg(*s.volume)
                         .arg(per);
    }
    return parts.join(QStringLiteral(", "));
}

QStringList DescribePlan(const TPlan& plan) {
    QStringList lines;
    lines << QStringLiteral("pricing model %1, times in %2; prices exclude GST unless said")
                 .arg(plan.pricingModel,
                      plan.localTime ? QStringLiteral("local time") : QStringLiteral("AEST"));
    for (const TTariffPeriod& p : plan.tariffPeriods) {
        QString head = QStringLiteral("season \"%1\" %2 to %3")
                           .arg(p.name, monthDay(p.startMonth, p.startDay), monthDay(p.endMonth, p.endDay));
        if (p.chargeType != QLatin1String("OTHER"))
            head += QStringLiteral(" (%1 charges)").arg(p.chargeType);
        if (p.localTime)
            head += *p.localTime ? QStringLiteral(", local time") : QStringLiteral(", AEST");
        if (!p.supplyBands.empty()) {
            QStringList bands;
            for (const TRateStep& b : p.supplyBands)
                bands << (b.volume
                              ? QStringLiteral("%1 $/day for %2 days").arg(price(b.unitPrice)).arg(*b.volume)
                              : QStringLiteral("%1 $/day").arg(price(b.unitPrice)));
            head += QStringLiteral(": daily supply in bands, %1").arg(bands.join(QStringLiteral(", then ")));
        } else {
            head += QStringLiteral(": daily supply %1 $/day").arg(price(p.dailySupply));
        }
        lines << head;
        for (const TRateBlock& b : p.blocks)
            lines << QStringLiteral("  ") + blockText(b);
        for (const TDemandCharge& d : p.demand)
            lines << QStringLiteral(
                         "  demand \"%1\": %2 $/kW a day on the highest demand of each %3 (%4 %5)%6")
                         .arg(d.name, price(d.amount), periodWord(d.measurementPeriod),
                              DaysText(d.window.days), WindowTimesText(d.window),
                              d.minDemand > 0 || d.maxDemand
                                  ? QStringLiteral(", %1 to %2 kW")
                                        .arg(d.minDemand)
                                        .arg(d.maxDemand ? QString::number(*d.maxDemand)
                                                         : QStringLiteral("any"))
                                  : QString());
    }
    for (const TControlledLoad& c : plan.controlledLoads) {
        lines << QStringLiteral("controlled load \"%1\": daily supply %2 $/day")
                     .arg(c.name, price(c.dailySupply));
        for (const TRateBlock& b : c.blocks)
            lines << QStringLiteral("  ") + blockText(b);
    }
    for (const TFeedInTariff& f : plan.feedIns) {
        lines << QStringLiteral("feed-in \"%1\" (%2 scheme, paid by the %3, no GST)")
                     .arg(f.name, f.scheme, f.payerType.toLower());
        for (const TRateBlock& b : f.blocks)
            lines << QStringLiteral("  ") + blockText(b);
    }
    for (const TDiscount& d : plan.discounts) {
        const QString how =
            d.method == QLatin1String("fixedAmount")
                ? QStringLiteral("$%1 a bill (incl. GST)").arg(QString::number(d.amount, 'f', 2))
            : d.method == QLatin1String("percentOverThreshold")
                ? QStringLiteral("%1 % of usage over $%2 a bill").arg(d.rate * 100).arg(d.amount)
            : d.method == QLatin1String("percentOfUse")
                ? QStringLiteral("%1 % of usage").arg(d.rate * 100)
                : QStringLiteral("%1 % of the bill").arg(d.rate * 100);
        lines << QStringLiteral("discount \"%1\" (%2): %3").arg(d.name, d.type, how);
    }
    for (const TFee& f : plan.fees)
        if (f.amount && f.term != QLatin1String("FIXED") && f.term != QLatin1String("VARIABLE") &&
            f.term != QLatin1String("PERCENT_OF_BILL") && !f.term.endsWith(QLatin1String("_YEAR")))
            lines << QStringLiteral("fee %1: $%2 %3 (incl. GST)")
                         .arg(f.type, QString::number(*f.amount, 'f', 2), f.term);
    return lines;
}

QStringList CannotPrice(const TPlan& plan) {
    QStringList lines = UnpricedPartsOf(plan);
    for (const TTariffPeriod& p : plan.tariffPeriods) {
        for (const TRateBlock& b : p.blocks)
            if (!b.unit.isEmpty())
                lines << QStringLiteral("rates of \"%1\" (%2) are per %3, not per kWh")
                             .arg(b.name, b.path, b.unit);
        for (const TDemandCharge& d : p.demand)
            if (!d.unit.isEmpty() && d.unit != QLatin1String("KVA"))
                lines << QStringLiteral("demand charge \"%1\" (%2) is per %3, not per kW")
                             .arg(d.name, d.path, d.unit);
    }
    if (plan.pricingModel.startsWith(QLatin1String("FLEXIBLE")))
        lines << QStringLiteral(
                     "pricing model %1: the rates follow outside factors, only the published ones are known")
                     .arg(plan.pricingModel);
    for (const QString& problem : PlanProblems(plan))
        lines << problem;
    return lines;
}
