#pragma once

#include <QLocale>
#include <QString>

// Outcome of comparing the bill with what the meter data give.
enum class BillOutcome { noDifference = 0, underCharged = 1, overCharged = 2 };

// The answer of the bill check, the same on the Bill Verification page, in ohmix-cli analyse, in
// the report and in its PDF: the total the household was billed set against the amount its meter
// data give (the bill recomputed including GST, less the solar credit) and the balance carried in.
struct TBillVerdict {
    double billEntered = 0;    // the bill's total as entered
    double fromMeter = 0;      // the recomputed total including GST less the solar credit, as shown
    double solarCredit = 0;    // as shown
    double openingBalance = 0; // carried in from the last bill: a debit above 0, a credit below 0
    double difference = 0;     // billEntered - fromMeter - openingBalance, at the bill's decimals
    BillOutcome outcome = BillOutcome::noDifference;
    int decimals = 2; // the bill's decimal places

    // A figure at the bill's decimals ("79.08"), and as money ("$79.08").
    QString figure(double value, const QLocale& locale = QLocale()) const;
    QString money(double value, const QLocale& locale = QLocale()) const;
    // The difference with its sign: "+5.00", "-0.59", "0.00".
    QString differenceText(const QLocale& locale = QLocale()) const;
    // "over", "under" or "none", for scripts.
    QString word() const;
    // The answer in plain words, e.g. "Your bill of $79.08 is $0.59 less than your meter data gives:
    // you were under-charged by $0.59."
    QString sentence(const QLocale& locale = QLocale()) const;
};

// The verdict of a bill: fromMeter, solarCredit and openingBalance as the page shows them.
TBillVerdict MakeBillVerdict(double billEntered, double fromMeter, double solarCredit, double openingBalance,
                             int decimals);

// What the difference compares, in the words the page and the help pages use.
QString DifferenceExplanation();
