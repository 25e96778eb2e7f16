#include "plans/PlanComparison.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line break (quotes doubled).
QString csvField(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// What the unpriced column lists: what could not be priced, and conditional discounts not applied.
QString unpricedText(const TPlanCost& cost) {
    QStringList items = cost.unpriced;
    for (const TConditionalDiscount& c : cost.conditional)
        if (!c.applied)
            items << QStringLiteral("%1: %2 not applied (%3)").arg(c.condition, MoneyText(c.amount), c.name);
    for (QString& item : items)
        item.replace(QLatin1Char(';'), QLatin1Char(','));
    return items.join(QStringLiteral("; "));
}

} // namespace

QString MoneyText(double dollars) {
    const double rounded = std::round(dollars * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 2); // never "-0.00"
}

QString TComparison::spanText() const {
    const QString span = QStringLiteral("The span is %1 days (%2 to %3)")
                             .arg(days)
                             .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    if (!scaled)
        return span + QStringLiteral("; per-year figures are its totals.");
    return span + QStringLiteral("; per-year figures are its totals scaled by 365 / %1.").arg(days);
}

QString TComparison::savingText(const TComparisonRow& row) const {
    if (!current || !row.vsCurrent || !row.vsCurrentPerYear)
        return QString();
    const double d = *row.vsCurrentPerYear;
    const QString scaledNote = scaled ? QStringLiteral(" (scaled from %1 days)").arg(days) : QString();
    if (std::round(*row.vsCurrent * 100) == 0) // the same to the cent over the span
        return QStringLiteral("costs the same as %1%2").arg(current->label, scaledNote);
    if (d < 0)
        return QStringLiteral("saves $%1 a year against %2%3").arg(MoneyText(-d), current->label, scaledNote);
    return QStringLiteral("costs $%1 a year more than %2%3").arg(MoneyText(d), current->label, scaledNote);
}

TComparison ComparePlans(const std::vector<TPlan>& plans, const THalfHours& halfHours,
                         const TPricingOptions& options, std::optional<TCurrentCost> current) {
    TComparison c;
    c.first = halfHours.firstDay;
    c.last = halfHours.lastDay();
    c.days = halfHours.dayCount;
    c.scaled = c.days < 365 || c.days > 366;
    c.yearFactor = c.scaled && c.days > 0 ? 365.0 / c.days : 1.0;
    c.current = current;
    for (const TPlan& plan : plans) {
        TComparisonRow row;
        row.cost = PricePlan(plan, halfHours, options);
        row.perYear = row.cost.total * c.yearFactor;
        if (current) {
            row.vsCurrent = row.cost.total - current->total;
            row.vsCurrentPerYear = *row.vsCurrent * c.yearFactor;
        }
        c.rows.push_back(std::move(row));
    }
    std::stable_sort(c.rows.begin(), c.rows.end(), [](const TComparisonRow& a, const TComparisonRow& b) {
        return a.cost.total < b.cost.total;
    });
    for (size_t i = 0; i < c.rows.size(); ++i)
        c.rows[i].rank = int(i) + 1;
    return c;
}

TCurrentCost CurrentCostOfPlan(const TPlanCost& cost) {
    TCurrentCost current;
    current.label = QStringLiteral("plan %1 (%2)").arg(cost.planId, QFileInfo(cost.file).fileName());
    current.total = cost.total;
    return current;
}

QString ComparisonCsvHeader() {
    return QStringLiteral("rank,planId,brand,name,total,supply,usage,controlledLoad,demand,feedIn,discounts,"
                          "fees,gst,vsCurrent,unpriced");
}

QString ComparisonCsv(const TComparison& comparison) {
    QString out = ComparisonCsvHeader() + QLatin1Char('\n');
    for (const TComparisonRow& r : comparison.rows) {
        const TPlanCost& p = r.cost;
        const QStringList fields = {
            QString::number(r.rank),  csvField(p.planId),
            csvField(p.brand),        csvField(p.name),
            MoneyText(p.total),       MoneyText(p.supply),
            MoneyText(p.usage),       MoneyText(p.controlledLoad),
            MoneyText(p.demand),      MoneyText(p.feedIn),
            MoneyText(p.discounts),   MoneyText(p.fees),
            MoneyText(p.gst),         r.vsCurrent ? MoneyText(*r.vsCurrent) : QString(),
            csvField(unpricedText(p))};
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

TResult WriteComparisonCsv(const TComparison& comparison, const QString& path) {
    const QString caption = QStringLiteral("Plan Comparison");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ComparisonCsv(comparison).toUtf8()) < 0 || !f.commit())
        return TResult::Error(QStringLiteral("The comparison could not be written to \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), f.errorString()),
                              caption);
    return TResult::Done(QStringLiteral("The comparison of %1 plans was written to \"%2\".")
                             .arg(comparison.rows.size())
                             .arg(QDir::toNativeSeparators(path)),
                         caption);
}
