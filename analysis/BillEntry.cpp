#include "analysis/BillEntry.h"

#include "analysis/CycleStatistics.h"
#include "core/Dates.h"
#include "framework/TKorvelODBConnect.h"

#include <cmath>

namespace {

TResult refusal(const QString& text) {
    return TResult::Refused(text, QStringLiteral("Bill not saved"));
}

// Why a figure cannot be stored in a column, or empty.
QString figureFault(BillColumn column, double value) {
    if (!std::isfinite(value))
        return QStringLiteral("must be a number");
    switch (BillColumnValue(column)) {
    case BillValue::money:
        if (std::fabs(value) > kMoneyLimit)
            return QStringLiteral("must be an amount from -1,000,000 to 1,000,000 dollars");
        break;
    case BillValue::ratePerKwh:
        if (value < 0 || value > kRateLimit)
            return QStringLiteral("must be a rate from 0 to 100 dollars per kWh");
        break;
    case BillValue::ratePerDay:
        if (value < 0 || value > kRateLimit)
            return QStringLiteral("must be a rate from 0 to 100 dollars per day");
        break;
    case BillValue::kwh:
        if (value < 0)
            return QStringLiteral("must be 0 kWh or more");
        break;
    default:
        break;
    }
    return QString();
}

} // namespace

QDate EnteredDate(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"yyyy/MM/dd", "yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        // The text must be the whole date in that form, not a date with something after it.
        if (d.isValid() && d.toString(QLatin1String(format)) == t)
            return d >= kFirstBillDate && d <= kLastBillDate ? d : QDate();
    }
    return QDate();
}

TEnteredValue CheckEnteredValue(BillColumn column, const QString& text) {
    TEnteredValue v;
    const QString name = BillColumnName(column);
    const QString t = text.trimmed();
    if (t.isEmpty())
        return v; // cleared
    switch (BillColumnValue(column)) {
    case BillValue::text:
        v.bound = text; // as typed
        v.asStored = text;
        return v;
    case BillValue::flag: {
        const QString lower = t.toLower();
        if (lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("yes"))
            v.bound = 1;
        else if (lower == QLatin1String("0") || lower == QLatin1String("false") ||
                 lower == QLatin1String("no"))
            v.bound = 0;
        else
            v.refusal = refusal(QStringLiteral("%1 must be True or False, not \"%2\".").arg(name, text));
        v.asStored = v.bound.toString();
        return v;
    }
    case BillValue::integer: {
        bool ok = false;
        int value = t.toInt(&ok);
        const bool month = column == BillColumn::readMonth;
        for (int m = 1; month && !ok && m <= 12; ++m)
            if (Dates::MonthName(m, 0).compare(t, Qt::CaseInsensitive) == 0) {
                value = m;
                ok = true;
            }
        if (!ok)
            v.refusal = refusal(QStringLiteral("%1 must be a whole number, not \"%2\".").arg(name, text));
        else if (month && (value < 1 || value > 12))
            v.refusal = refusal(
                QStringLiteral("readMonth must be a month, 1 to 12 or its name, not \"%1\".").arg(text));
        else if (value < 0)
            v.refusal = refusal(QStringLiteral("%1 must not be below 0, not \"%2\".").arg(name, text));
        v.bound = value;
        v.asStored = QString::number(value);
        return v;
    }
    case BillValue::date: {
        const QDate d = EnteredDate(t);
        if (!d.isValid())
            v.refusal =
                refusal(QStringLiteral("%1 must be a date from 1990 to 2100, written whole as YYYY/MM/DD, "
                                       "YYYY-MM-DD or DD/MM/YYYY, not \"%2\".")
                            .arg(name, text));
        v.asStored = DateToSqlString(d);
        v.bound = v.asStored;
        return v;
    }
    default:
        break;
    }
    double value = 0;
    if (!ParseBillNumber(t, value)) {
        v.refusal = refusal(QStringLiteral("%1 must be a number, not \"%2\".").arg(name, text));
        return v;
    }
    if (const QString fault = figureFault(column, value); !fault.isEmpty()) {
        v.refusal = refusal(QStringLiteral("%1 %2, not \"%3\".").arg(name, fault, text));
        return v;
    }
    v.bound = value;
    v.asStored = VariantText(value);
    return v;
}

TBillEntryCheck CheckBillEntry(const std::vector<std::pair<QString, QString>>& values) {
    for (const auto& [name, text] : values) {
        const std::optional<BillColumn> column = BillColumnOfName(name);
        if (!column)
            return {std::nullopt,
                    refusal(QStringLiteral("\"%1\" is not a field of a bill; the fields are: %2.")
                                .arg(name, BillColumnNames().join(QStringLiteral(", "))))};
        if (const TEnteredValue v = CheckEnteredValue(*column, text); !v.ok())
            return {column, v.refusal};
    }
    return {};
}
