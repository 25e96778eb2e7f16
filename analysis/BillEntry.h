#pragma once

#include "analysis/BillFields.h"
#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

// The checks a value a person enters for a bill passes before it is stored: the Bill Details page
// and `ohmix-cli bill` both use them, and a refusal names the field.

// The bounds of a bill's figures: money within plus or minus a million dollars, rates (per kWh or
// per day) from 0 to 100 dollars, kWh not below 0; dates are whole days from 1990 to 2100.
inline constexpr double kMoneyLimit = 1000000.0;
inline constexpr double kRateLimit = 100.0;
inline const QDate kFirstBillDate(1990, 1, 1);
inline const QDate kLastBillDate(2100, 12, 31);

// A whole date in one of the forms a person writes it (YYYY/MM/DD, YYYY-MM-DD, DD/MM/YYYY or
// D/M/YYYY), from 1990 to 2100; invalid for anything else (nothing is read from a part of it).
QDate EnteredDate(const QString& text);

// One entered value as it is stored: bound is null for an empty text (the field is cleared).
struct TEnteredValue {
    QVariant bound;
    QString asStored; // the text the analysis will read back
    TResult refusal;  // names the field; empty when the value is accepted
    bool ok() const { return !refusal.failed(); }
};
// Checks text for the column (the whole number, the flag, the date or the figure and its bounds).
// Whether a meter id exists is checked where the database is at hand.
TEnteredValue CheckEnteredValue(BillColumn column, const QString& text);

// The first refused value of a bill as the page holds it (column name, text), or none: the field
// it names and its refusal, so that a window can put the focus there.
struct TBillEntryCheck {
    std::optional<BillColumn> field; // empty for a name that is no field of a bill
    TResult refusal;
    bool ok() const { return !refusal.failed(); }
};
TBillEntryCheck CheckBillEntry(const std::vector<std::pair<QString, QString>>& values);
