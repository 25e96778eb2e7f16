#include "analysis/BillVerdict.h"

#include "analysis/CycleAverages.h"
#include "framework/TKorvelODBConnect.h"

#include <cmath>

namespace {
QString patternOf(int decimals) {
    return decimals > 0 ? QStringLiteral("####0.") + QString(decimals, QLatin1Char('0'))
                        : QStringLiteral("####0");
}
} // namespace

QString TBillVerdict::figure(double value, const QLocale& locale) const {
    return FormatFloat(value, patternOf(decimals), locale);
}

QString TBillVerdict::money(double value, const QLocale& locale) const {
    return QStringLiteral("$") + figure(value, locale);
}

QString TBillVerdict::differenceText(const QLocale& locale) const {
    switch (outcome) {
    case BillOutcome::overCharged:
        return QStringLiteral("+") + figure(difference, locale);
    case BillOutcome::underCharged:
        return QStringLiteral("-") + figure(-difference, locale);
    case BillOutcome::noDifference:
        break;
    }
    return figure(0, locale);
}

QString TBillVerdict::word() const {
    switch (outcome) {
    case BillOutcome::overCharged:
        return QStringLiteral("over");
    case BillOutcome::underCharged:
        return QStringLiteral("under");
    case BillOutcome::noDifference:
        break;
    }
    return QStringLiteral("none");
}

QString TBillVerdict::sentence(const QLocale& locale) const {
    QString text = QStringLiteral("Your bill of ") + money(billEntered, locale);
    if (openingBalance > 0)
        text += QStringLiteral(", less the ") + money(openingBalance, locale) +
                QStringLiteral(" carried in from the last bill,");
    else if (openingBalance < 0)
        text += QStringLiteral(", plus the credit of ") + money(-openingBalance, locale) +
                QStringLiteral(" carried in from the last bill,");
    const QString meter =
        solarCredit > 0
            ? QStringLiteral("your meter data gives after the solar credit of ") + money(solarCredit, locale)
            : QStringLiteral("your meter data gives");
    const QString size = money(std::fabs(difference), locale);
    switch (outcome) {
    case BillOutcome::overCharged:
        return text + QStringLiteral(" is ") + size + QStringLiteral(" more than ") + meter +
               QStringLiteral(": you were over-charged by ") + size + QLatin1Char('.');
    case BillOutcome::underCharged:
        return text + QStringLiteral(" is ") + size + QStringLiteral(" less than ") + meter +
               QStringLiteral(": you were under-charged by ") + size + QLatin1Char('.');
    case BillOutcome::noDifference:
        break;
    }
    return text + QStringLiteral(" is what ") + meter + QStringLiteral(": there is no difference.");
}

TBillVerdict MakeBillVerdict(double billEntered, double fromMeter, double solarCredit, double openingBalance,
                             int decimals) {
    TBillVerdict v;
    v.billEntered = billEntered;
    v.fromMeter = fromMeter;
    v.solarCredit = solarCredit;
    v.openingBalance = openingBalance;
    v.decimals = decimals;
    v.difference = RoundedAsShown(billEntered - fromMeter - openingBalance, decimals);
    if (v.difference > 0)
        v.outcome = BillOutcome::overCharged;
    else if (v.difference < 0)
        v.outcome = BillOutcome::underCharged;
    else
        v.difference = 0; // not -0
    return v;
}

QString DifferenceExplanation() {
    return QStringLiteral(
        "The difference is the bill's total less the amount your meter data gives (the bill recomputed "
        "from your meter data, including GST, less the solar credit) and less the opening balance carried "
        "in from the last bill (a credit balance is entered as a negative amount). Above 0 you were "
        "over-charged, below 0 under-charged.");
}
