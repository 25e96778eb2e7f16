// The data analysis of a read cycle ("Get Record": the "Data Analysis" and "Bill Details" figures);
// the bill check that follows it is in BillVerification.cpp.
#include "analysis/ReadCycleAnalysis.h"

#include "analysis/CycleAverages.h"
#include "analysis/CycleStatistics.h"
#include "analysis/TConfig.h"
#include "core/Dates.h"
#include "framework/TKorvelODBConnect.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace {
struct BandFieldNames {
    const char* dailyKwh;
    const char* monthlyKwh;
    const char* cycleKwh;
    const char* dailyCost;
    const char* monthlyCost;
    const char* cycleCost;
    const char* totalCost;
    const char* used;
};

// Indexed by AnalysisBand.
const std::array<BandFieldNames, bandCount> bandFields = {{
    {"dailyPeakAverageKwh", "monthlyAveragePeakKwh", "CyclePeakKwh", "peakDailyAverageCost",
     "peakMonthlyAverageCost", "cyclePeakCost", "peakTotalCost", "peakUse"},
    {"DailyShoulderAverageKwh", "MonthlyAverageShoulderKwh", "cycleShoulderKwh", "shoulderDailyAverageCost",
     "shoulderMonthlyAverageCost", "cycleShoulderCost", "totalShoulderCost", "shoulderKwhUsed"},
    {"dailyOffPeakAverageKwh", "monthlyAverageOffPeakKwh", "CycleOffPeakKwh", "offPeakDailyAverageCost",
     "offPeakMonthlyAverageCost", "cycleOffPeakCost", "totalOffPeakCost", "offpeakUse"},
    {"dailyControlledLoadKwh", "monthlyAverageControlledLoadKwh", "cycleControlledLoadKwh",
     "controlledLoadDailyAverageCost", "monthlyControlledLoadAverageCost", "cycleControlledLoadCost",
     "totalControlledLoadCost", "CtrlLoad"},
}};

QString name(const char* n) {
    return QString::fromLatin1(n);
}

const QString pickerDateFormat = QStringLiteral("dd/MM/yyyy");

// The month names the month list is built from, 1 to 12.
int monthNumberOfName(const QString& monthName) {
    for (int m = 1; m <= 12; ++m)
        if (Dates::MonthName(m, 0) == monthName)
            return m;
    return 0;
}
} // namespace

QString TAnalysisOptions::DecimalPattern(int places) {
    if (places >= 2 && places <= 6)
        return QStringLiteral("####0.") + QString(places, QLatin1Char('0'));
    return QString::number(places);
}

TAnalysisOptions TAnalysisOptions::FromConfig(const TConfig& config, bool inclusiveOfGst) {
    TAnalysisOptions o;
    o.analysisFormat = DecimalPattern(config.decimalPlaces);
    o.billFormat = DecimalPattern(config.billDecimalPlaces);
    o.inclusiveOfGst = inclusiveOfGst;
    o.gstPercent = config.gstRate;
    return o;
}

TReadCycleAnalysis::TReadCycleAnalysis(TAnalysisOptions options) : m_options(std::move(options)) {}

const QStringList& TReadCycleAnalysis::AnalysisFieldNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const BandFieldNames& b : bandFields)
            n << name(b.dailyKwh) << name(b.monthlyKwh) << name(b.cycleKwh);
        n << QStringLiteral("dailyAverageSolarKwh") << QStringLiteral("monthlyAverageSolarKwh")
          << QStringLiteral("cycleSolarKwh");
        n << QStringLiteral("dailyAverageKwh") << QStringLiteral("monthAverageKwh")
          << QStringLiteral("cycleTotalKwh");
        for (const BandFieldNames& b : bandFields)
            n << name(b.dailyCost) << name(b.monthlyCost) << name(b.cycleCost);
        n << QStringLiteral("dailySolarAvaerageIncome") << QStringLiteral("monthlySolarAverageIncome")
          << QStringLiteral("cycleSolarIncome");
        for (const BandFieldNames& b : bandFields)
            n << name(b.totalCost);
        n << QStringLiteral("totalSolarIncome") << QStringLiteral("totalCost");
        for (const BandFieldNames& b : bandFields)
            n << name(b.used);
        n << QStringLiteral("totalKWH") << QStringLiteral("totalSolar") << QStringLiteral("days")
          << QStringLiteral("dateFrom") << QStringLiteral("dateTo") << QStringLiteral("mDays");
        return n;
    }();
    return names;
}

const QStringList& TReadCycleAnalysis::VerificationFieldNames() {
    static const QStringList names = {QStringLiteral("total"),
                                      QStringLiteral("plusMeter"),
                                      QStringLiteral("tmcd"),
                                      QStringLiteral("mgst"),
                                      QStringLiteral("lessRebate"),
                                      QStringLiteral("tCon"),
                                      QStringLiteral("rbt"),
                                      QStringLiteral("TotalConsumptionCost"),
                                      QStringLiteral("ttal"),
                                      QStringLiteral("gst"),
                                      QStringLiteral("otherDiscTotal"),
                                      QStringLiteral("lessSolar"),
                                      QStringLiteral("plusGST"),
                                      QStringLiteral("diff"),
                                      QStringLiteral("tAfterPot"),
                                      QStringLiteral("potDiscTotal")};
    return names;
}

const QStringList& TReadCycleAnalysis::BillDetailsFieldNames() {
    static const QStringList names = {QStringLiteral("meterChargeExGst"), QStringLiteral("billSolarValue"),
                                      QStringLiteral("noDaysRate1"), QStringLiteral("noDaysRate2")};
    return names;
}

const QStringList& TReadCycleAnalysis::LabelNames() {
    static const QStringList names = {QStringLiteral("lbMonths"), QStringLiteral("lbConRate"),
                                      QStringLiteral("lbDiffMsg"), QStringLiteral("lbPayOnTimeMessage"),
                                      QStringLiteral("lbDeemed")};
    return names;
}

const QStringList& TReadCycleAnalysis::VerdictNames() {
    static const QStringList names = {QStringLiteral("billEntered"), QStringLiteral("billFromMeter"),
                                      QStringLiteral("difference"), QStringLiteral("verdict")};
    return names;
}

QString TReadCycleAnalysis::analysisText(double value) const {
    return FormatFloat(value, m_options.analysisFormat);
}

QString TReadCycleAnalysis::billText(double value) const {
    return FormatFloat(value, m_options.billFormat);
}

QString TReadCycleAnalysis::FormatCost(const QString& format, double x) const {
    return ::FormatCost(format, x, m_options.inclusiveOfGst, m_options.gstPercent);
}

void TReadCycleAnalysis::setCaptions(const QString& what) {
    // The label of mDays says which days it counts: the cycle's (as "Days in Cycle") or a month's.
    m_captions.set(QStringLiteral("mDays"), what == QLatin1String("cycle")
                                                ? QStringLiteral("Days in cycle")
                                                : QStringLiteral("Days in %1").arg(what.trimmed()));
    m_captions.set(QStringLiteral("Costings"), QStringLiteral("Costings (Average for %1)").arg(what));
    m_captions.set(QStringLiteral("Consumption"), QStringLiteral("Consumption (Average for %1)").arg(what));
    m_captions.set(QStringLiteral("Totals"), QStringLiteral("Costings (Average for %1)").arg(what));
}

TAnalysisRun TReadCycleAnalysis::ShowReadCycle(TOdbcSession& session, const TBillFields& bill,
                                               const TConfig& config, const QString& nmi) {
    m_shown = false;
    ResetBillTotals();
    m_averages.reset();
    m_stats = TReadingStats{};
    m_analysisPage.clear();
    m_verificationPage.clear();
    m_billDetailsPage.clear();
    m_labels.clear();
    m_verdictTexts.clear();
    m_monthsOfPeriod.clear();
    setCaptions(QStringLiteral("cycle"));
    m_averages.dualRate = config.dualRate;
    m_billTotals.nmi = nmi;

    try {
        // Day counts of the rate periods shown on the bill.
        if (bill.rate1From.isValid() && bill.rate1To.isValid())
            m_billDetailsPage.set(QStringLiteral("noDaysRate1"),
                                  QString::number(std::abs(bill.rate1From.daysTo(bill.rate1To))));
        if (bill.rate2From.isValid() && bill.rate2To.isValid())
            m_billDetailsPage.set(QStringLiteral("noDaysRate2"),
                                  QString::number(std::abs(bill.rate2From.daysTo(bill.rate2To))));

        if (const TResult loaded = m_readings.load(session, bill.cycleId); loaded.failed())
            return {AnalysisResult::failed, loaded};
        if (m_readings.isEmpty())
            return {AnalysisResult::noReadings, TResult::Error(QString(), QString())};
        if (!bill.billTotal)
            return {AnalysisResult::noBillTotal, TResult::Error(QString(), QString())};

        m_stats = ComputeCycleStatistics(m_readings, bill);
        m_labels.set(QStringLiteral("lbMonths"), QStringLiteral("=") +
                                                     FormatFloat(m_stats.months, QStringLiteral("0.000")) +
                                                     QStringLiteral(" Months"));
        m_monthsOfPeriod << AverageMonthlyItem();
        for (const TByMonth& m : m_stats.monthRecords)
            m_monthsOfPeriod << m.name;

        runAverages();
        showCycle();
        DeemOffPeak(bill);

        // The verification.
        m_verificationPage.set(QStringLiteral("total"), billText(m_billTotals.kwhCharges));
        ComputeConcession(bill);
        m_billTotals.rebate = bill.rebate;
        m_verificationPage.set(QStringLiteral("lessRebate"),
                               billText(m_billTotals.rebate + m_billTotals.concession));
        m_verificationPage.set(QStringLiteral("rbt"), billText(m_billTotals.rebate));
        ComputeMeterCharges();
        m_billDetailsPage.set(QStringLiteral("meterChargeExGst"), analysisText(m_stats.meterRate[0] * 1.1));
        m_billDetailsPage.set(QStringLiteral("billSolarValue"), analysisText(bill.solarKwh * bill.solarRate));
        m_shown = true; // the analysis pages are filled even if the verification stops below
        VerifyBill(bill);
    } catch (const TAnalysisError& e) {
        return {AnalysisResult::failed, TResult::Error(e.text(), QStringLiteral("Data Analysis"))};
    }
    return {AnalysisResult::analysed, TResult::Done()};
}

void TReadCycleAnalysis::DeemOffPeak(const TBillFields& bill) {
    m_averages.offPeakRatio = 0;
    m_averages.deemedOffPeakKwh = 0;
    m_labels.set(QStringLiteral("lbDeemed"), QString());
    if (!m_averages.dualRate)
        return;
    m_averages.offPeakRatio = Ratio(bill.offPeakKwh, bill.peakKwh + bill.offPeakKwh);
    // Only meter data without off-peak kWh need the split; it is taken from the summed peak total.
    if (m_stats.bandKwh[bandOffPeak] > 0 || m_averages.offPeakRatio <= 0)
        return;
    m_averages.deemedOffPeakKwh = m_stats.bandKwh[bandPeak] * m_averages.offPeakRatio;
    m_labels.set(
        QStringLiteral("lbDeemed"),
        QStringLiteral("This is a Single Rate meter, off peak for the analysis is  deemed to be the first ") +
            analysisText(m_averages.deemedOffPeakKwh) +
            QStringLiteral(" kWh's taken from the total kWh's calculated from the E1 register of the actual "
                           "meter data "));
}

void TReadCycleAnalysis::runAverages() {
    ComputeCycleAverages(m_averages, m_stats);
    m_billTotals.kwhCharges = m_stats.totalCost;
    getCycleTotals();
    getSolarTotals();
}

void TReadCycleAnalysis::getCycleTotals() {
    m_analysisPage.set(QStringLiteral("cycleTotalKwh"), analysisText(m_stats.totalKwh));
    for (int band = 0; band < bandCount; ++band) {
        const BandFieldNames& f = bandFields[size_t(band)];
        m_analysisPage.set(name(f.cycleKwh), analysisText(m_stats.bandKwh[size_t(band)]));
        m_analysisPage.set(name(f.cycleCost),
                           FormatCost(m_options.analysisFormat, m_stats.bandCost[size_t(band)]));
    }
    m_analysisPage.set(QStringLiteral("cycleSolarKwh"), analysisText(m_stats.solarKwh));
}

void TReadCycleAnalysis::getSolarTotals() {
    const double rate = m_stats.solarRate;
    m_analysisPage.set(QStringLiteral("monthlySolarAverageIncome"),
                       analysisText(rate * m_stats.solarPerMonth));
    m_analysisPage.set(QStringLiteral("dailySolarAvaerageIncome"), analysisText(rate * m_stats.solarPerDay));
    m_analysisPage.set(QStringLiteral("cycleSolarIncome"), analysisText(m_stats.solarKwh * rate));
    m_analysisPage.set(QStringLiteral("totalSolarIncome"), analysisText(rate * m_stats.solarPerMonth));
}

void TReadCycleAnalysis::showAverageColumns() {
    for (int band = 0; band < bandCount; ++band) {
        const BandFieldNames& f = bandFields[size_t(band)];
        const size_t b = size_t(band);
        m_analysisPage.set(name(f.dailyKwh), analysisText(m_averages.dailyKwh[b]));
        m_analysisPage.set(name(f.monthlyKwh), analysisText(m_averages.monthlyKwh[b]));
        m_analysisPage.set(name(f.dailyCost), FormatCost(m_options.analysisFormat, m_averages.dailyCost[b]));
        m_analysisPage.set(name(f.monthlyCost),
                           FormatCost(m_options.analysisFormat, m_averages.monthlyCost[b]));
    }
    m_analysisPage.set(QStringLiteral("dailyAverageKwh"), analysisText(m_averages.dailyTotalKwh));
    m_analysisPage.set(QStringLiteral("monthAverageKwh"), analysisText(m_averages.monthlyTotalKwh));
    m_analysisPage.set(QStringLiteral("mDays"), QString::number(m_averages.days));
}

void TReadCycleAnalysis::showCycle() {
    m_analysisPage.set(QStringLiteral("days"), QString::number(m_stats.days));
    m_analysisPage.set(QStringLiteral("totalKWH"), analysisText(m_stats.totalKwh));
    for (int band = 0; band < bandCount; ++band) {
        const BandFieldNames& f = bandFields[size_t(band)];
        m_analysisPage.set(name(f.used), analysisText(m_stats.bandKwh[size_t(band)]));
        m_analysisPage.set(name(f.totalCost),
                           FormatCost(m_options.analysisFormat, m_stats.baseTotalCost[size_t(band)]));
    }
    m_analysisPage.set(QStringLiteral("totalCost"), FormatCost(m_options.analysisFormat, m_stats.totalCost));
    m_analysisPage.set(QStringLiteral("dateFrom"), m_stats.firstDate.toString(pickerDateFormat));
    m_analysisPage.set(QStringLiteral("dateTo"), m_stats.lastDate.toString(pickerDateFormat));
    showAverageColumns();
    m_analysisPage.set(QStringLiteral("dailyAverageSolarKwh"), analysisText(m_stats.solarPerDay));
    m_analysisPage.set(QStringLiteral("monthlyAverageSolarKwh"), analysisText(m_stats.solarPerMonth));
    m_analysisPage.set(QStringLiteral("totalSolar"), analysisText(m_stats.solarKwh));
}

bool TReadCycleAnalysis::ShowAverageOrMonth(const QString& item) {
    if (!m_shown)
        return false;
    const bool average = item == AverageMonthlyItem();
    const TByMonth* month = nullptr;
    if (!average) {
        const int number = monthNumberOfName(item);
        for (const TByMonth& m : m_stats.monthRecords)
            if (number > 0 && m.month == number) {
                month = &m;
                break;
            }
        if (!month)
            return false;
    }

    m_averages.reset();
    if (average) {
        runAverages();
        m_averages.solarPerDay = m_stats.solarPerDay;
        setCaptions(QStringLiteral("cycle"));
    } else {
        AveragesOfMonth(m_averages, *month);
        setCaptions(item + QStringLiteral(" "));
    }

    showAverageColumns();
    double totalCost = 0;
    for (int band = 0; band < bandCount; ++band) {
        m_analysisPage.set(name(bandFields[size_t(band)].totalCost),
                           FormatCost(m_options.analysisFormat, m_averages.monthlyCost[size_t(band)]));
        totalCost += m_averages.monthlyCost[size_t(band)];
    }
    m_analysisPage.set(QStringLiteral("totalCost"), FormatCost(m_options.analysisFormat, totalCost));
    m_analysisPage.set(QStringLiteral("dailyAverageSolarKwh"), analysisText(m_averages.solarPerDay));
    m_analysisPage.set(QStringLiteral("monthlyAverageSolarKwh"), analysisText(m_averages.solarPerMonth));
    m_analysisPage.set(QStringLiteral("totalSolarIncome"), analysisText(m_averages.solarPerMonthIncome));
    m_analysisPage.set(QStringLiteral("monthlySolarAverageIncome"),
                       analysisText(m_averages.solarPerMonthIncome));
    m_analysisPage.set(QStringLiteral("dailySolarAvaerageIncome"),
                       analysisText(m_stats.solarRate * m_averages.solarPerDay));
    return true;
}

void TReadCycleAnalysis::ShowCosts(bool inclusiveOfGst) {
    m_options.inclusiveOfGst = inclusiveOfGst;
    m_captions.set(QStringLiteral("ratesGstIncEx"), inclusiveOfGst
                                                        ? QStringLiteral("Showing totals INCLUSIVE of GST.")
                                                        : QStringLiteral("Showing totals EXCLUSIVE of GST."));
    if (!m_shown)
        return;
    const QString& format = m_options.analysisFormat;
    for (int band = 0; band < bandCount; ++band) {
        const BandFieldNames& f = bandFields[size_t(band)];
        const size_t b = size_t(band);
        m_analysisPage.set(name(f.totalCost), FormatCost(format, m_stats.baseTotalCost[b]));
        m_analysisPage.set(name(f.dailyCost), FormatCost(format, m_averages.dailyCost[b]));
        m_analysisPage.set(name(f.monthlyCost), FormatCost(format, m_averages.monthlyCost[b]));
        m_analysisPage.set(name(f.cycleCost), FormatCost(format, m_stats.bandCost[b]));
    }
    m_analysisPage.set(QStringLiteral("totalCost"), FormatCost(format, m_stats.totalCost));
}

std::vector<TChartBar> TReadCycleAnalysis::MonthlyChartBars(const TConfig& config) const {
    std::vector<TChartBar> bars;
    for (const TByMonth& m : m_stats.monthRecords) {
        const QString label = m.name.left(3);
        if (config.incPeak)
            bars.push_back({QStringLiteral("Peak ") + label, m.bands[bandPeak].kwh, QStringLiteral("red")});
        if (config.incShoulder)
            bars.push_back(
                {QStringLiteral("Shoulder ") + label, m.bands[bandShoulder].kwh, QStringLiteral("fuchsia")});
        if (config.incOffPeak)
            bars.push_back(
                {QStringLiteral("Off Peak ") + label, m.bands[bandOffPeak].kwh, QStringLiteral("blue")});
        if (config.incControlledLoad)
            bars.push_back({QStringLiteral("C / Load ") + label, m.bands[bandControlledLoad].kwh,
                            QStringLiteral("yellow")});
        if (config.solarGeneration)
            bars.push_back({QStringLiteral("Solar ") + label, m.solarKwh, QStringLiteral("lime")});
    }
    return bars;
}

double TReadCycleAnalysis::getTotalKwh() const {
    return m_stats.bandKwh[bandPeak] * m_stats.peakRate[0] +
           m_stats.bandKwh[bandOffPeak] * m_stats.offPeakRate[0] +
           m_stats.bandKwh[bandControlledLoad] * m_stats.controlledLoadRate[0] +
           m_stats.bandKwh[bandShoulder] * m_stats.shoulderRate[0];
}
