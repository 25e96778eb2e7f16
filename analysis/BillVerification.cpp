// The bill verification of a read cycle ("Bill Verification" page): the concession, the meter
// charges and the bill recomputed from the cycle's figures and set against the billed total.
#include "analysis/ReadCycleAnalysis.h"

#include "analysis/CycleAverages.h"
#include "analysis/CycleStatistics.h"
#include "framework/TKorvelODBConnect.h"

#include <cmath>

namespace {
const QString concessionRateFormat = QStringLiteral("####0.0000");
} // namespace

void TReadCycleAnalysis::ResetBillTotals() {
    m_billTotals = TBillTotals{};
}

void TReadCycleAnalysis::ComputeConcession(const TBillFields& bill) {
    double rate = bill.concessionRate;
    const double offPeakKwh = m_stats.bandKwh[bandOffPeak];
    m_labels.set(QStringLiteral("lbConRate"), QStringLiteral("Concession = Off Peak kWh's (") +
                                                  analysisText(offPeakKwh) + QStringLiteral(" * 13%) * ") +
                                                  FormatFloat(rate, concessionRateFormat));
    rate = rate / m_averages.gstFactor;
    m_averages.concessionRate = rate;
    m_billTotals.concessionKwh = offPeakKwh * 0.13;
    m_averages.concessionKwh = bill.concessionKwh;
    if (m_averages.concessionKwh > 0)
        m_billTotals.concession = rate * m_billTotals.concessionKwh * 1.1;
    else
        m_billTotals.concession = 0;
    m_billTotals.otherDiscount = bill.otherDiscount;
    m_verificationPage.set(QStringLiteral("tCon"), billText(m_billTotals.concession));
}

void TReadCycleAnalysis::ComputeMeterCharges() {
    // The meter (supply) charge of every day the bill covers, each at the rate of its own period,
    // whatever readings were stored.
    double charges = 0;
    for (const TRatePeriodRun& run : RatePeriodRuns(m_stats, m_stats.dateFrom, m_stats.dateTo))
        charges += double(run.first.daysTo(run.last) + 1) * MeterRateOfDay(m_stats, run.first);
    m_billTotals.meterCharges = charges;
    m_billTotals.meterGst = charges * 0.1;
    m_averages.meterChargeTotal = charges;
    m_averages.meterGst = m_billTotals.meterGst;
    m_verificationPage.set(QStringLiteral("tmcd"), billText(Ratio(charges, double(m_stats.days))));
    m_verificationPage.set(QStringLiteral("mgst"), billText(m_billTotals.meterGst));
    m_verificationPage.set(QStringLiteral("plusMeter"), billText(charges));
}

void TReadCycleAnalysis::VerifyBill(const TBillFields& bill) {
    TBillTotals& t = m_billTotals;
    // A balance carried in keeps its sign: a debit adds to what is owed, a credit (entered with a
    // hyphen before the value) takes from it.
    m_averages.openingBalanceCredit = bill.openingBalance < 0;
    t.openingBalance = bill.openingBalance;

    // The shown (rounded) kWh and meter charges, so that the page adds up to the cent.
    double running = ShownTextValue(m_verificationPage.value(QStringLiteral("total")));
    running -= t.rebate;
    running -= t.concession;
    running += ShownTextValue(m_verificationPage.value(QStringLiteral("plusMeter")));
    running -= t.otherDiscount;
    m_verificationPage.set(QStringLiteral("ttal"), billText(running));

    t.gst = running * 0.1;
    running += t.gst;
    m_verificationPage.set(QStringLiteral("gst"), billText(t.gst));
    m_verificationPage.set(QStringLiteral("TotalConsumptionCost"), billText(running));

    t.payOnTimePercent = bill.payOnTimePercent;
    t.payOnTimeDiscount = t.payOnTimePercent > 0 ? t.payOnTimePercent * running * 0.01 : 0.0;
    m_verificationPage.set(QStringLiteral("otherDiscTotal"), billText(t.otherDiscount));

    t.billTotal = bill.billTotal.value_or(0.0);
    t.solarCredit = m_stats.solarKwh * bill.solarRate;

    if (t.solarCredit < running) {
        m_verificationPage.set(QStringLiteral("tAfterPot"),
                               billText(running - t.payOnTimeDiscount - t.otherDiscount));
        m_verificationPage.set(QStringLiteral("potDiscTotal"), billText(t.payOnTimeDiscount));
    } else {
        m_verificationPage.set(QStringLiteral("tAfterPot"), QStringLiteral("0.00"));
        m_verificationPage.set(QStringLiteral("potDiscTotal"), QStringLiteral("0.00"));
    }
    // The amount the meter data give: the recomputed total less the solar credit, each as shown,
    // so that the page adds up to the cent. The bill's total is set against it (and the balance
    // carried in) in one difference, whose sign is the outcome.
    m_verificationPage.set(QStringLiteral("lessSolar"), billText(t.solarCredit));
    const double shownRunning =
        ShownTextValue(m_verificationPage.value(QStringLiteral("TotalConsumptionCost")));
    const double shownSolar = ShownTextValue(m_verificationPage.value(QStringLiteral("lessSolar")));
    const double fromMeter = shownRunning - shownSolar;
    m_verificationPage.set(QStringLiteral("plusGST"), billText(fromMeter));
    t.verdict = MakeBillVerdict(t.billTotal, ShownValue(fromMeter, m_options.billFormat), shownSolar,
                                t.openingBalance, DecimalsOfPattern(m_options.billFormat));
    t.outcome = t.verdict.outcome;
    t.billTotal = std::fabs(t.verdict.difference);
    m_verificationPage.set(QStringLiteral("diff"), t.verdict.differenceText());
    m_labels.set(QStringLiteral("lbDiffMsg"), t.verdict.sentence());
    m_verdictTexts.set(QStringLiteral("billEntered"), t.verdict.figure(t.verdict.billEntered));
    m_verdictTexts.set(QStringLiteral("billFromMeter"), t.verdict.figure(t.verdict.fromMeter));
    m_verdictTexts.set(QStringLiteral("difference"), t.verdict.differenceText());
    m_verdictTexts.set(QStringLiteral("verdict"), t.verdict.word());
    m_labels.set(QStringLiteral("lbPayOnTimeMessage"),
                 QStringLiteral("This will NOT apply if bill is not paid on time."));
    if (t.solarCredit > 0)
        running -= t.solarCredit;
    t.runningTotal = running;
}
