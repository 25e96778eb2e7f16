#pragma once

#include "framework/KorvelMessages.h"
#include "solar/SolarFigures.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class TKorvelODBConnect;

// The totals of a PV system's day readings (`dayReadings` of the solar exposure database): the
// totals at the averaged rates, the daily averages, the progressive totals with the payback
// period, the inverter totals, the day totals of a month for the chart, and the projection of
// the next bill. Every figure comes with its text, the number the text shows and its colour.
namespace PvTotals {

using SolarFigures::Figure;
using SolarFigures::FigureColour;

inline const QString kTotalsFormat = QStringLiteral("##0.00");
inline const QString kRoiFormat = QStringLiteral("#0.00");
inline const QString kRateFormat = QStringLiteral("###0.0000");
inline const QString kBillFormat = QStringLiteral("###0.00");
// The bill period's To date starts this many days after its From date.
constexpr int kBillPeriodDays = 91;

struct DateRange {
    QDate from;
    QDate to;
};

// The sums over the day readings (of a range).
struct TotalsSums {
    QString exportKwhText;      // the sum of b3TotalKwh exactly as the database writes it ("30.0")
    double exportKwh = 0;       // b3TotalKwh
    double exportValue = 0;     // b3TotalKwh * fitRateKwh
    double importValue = 0;     // (e1TotalKwh + e2TotalKwh) * standardRateKwh
    double importKwh = 0;       // e1TotalKwh + e2TotalKwh
    double generated = 0;       // inv1TotalKwh
    double consumed = 0;        // inv1TotalKwh - b3TotalKwh
    double value = 0;           // export value plus import value of each day
    std::optional<double> cost; // of the PV system; empty when not entered
    int days = 0;               // the day readings summed
};

// The sums of the system's day readings, of those from range->from to range->to when a range is
// given. Empty when there is no day reading (or no such system).
TResult ReadTotalsSums(TKorvelODBConnect& db, qint64 pvId, const std::optional<DateRange>& range,
                       std::optional<TotalsSums>& sums);

struct Totals {
    bool shown = false; // false: every figure of the four groups is empty (ClearTotals)
    // "Totals (averaged rates applied)"
    Figure importKwh, importValue, exportKwh, exportValue, nettKwh, nettValue;
    QString crDr; // lbCr: "Cr" or "Dr" beside the nett value
    // "Daily Averages"
    Figure importAverageDailyKwh, exportAverageDailyKwh, nettAverageDailyKwh;
    Figure importAverageDailyValue, exportAverageDailyValue, nettAverageDailyValue;
    QString crDr1; // lbCr1 beside the nett daily value
    // "Progressive Totals"
    Figure totalgenerated, averagePerDay, newRoiYears;
    // "Inverter"
    Figure generated, exported, consumed;
    int days = 0;
};

// The cost over the yearly value, "#0.00"; empty when there is no yearly value.
QString RoiYearsText(double cost, double yearlyValue);

// All-time totals: cleared when there is no reading or the summed value is 0 (no payback can be
// computed from it); negative kWh balances show without their "-" on red; the nett values are
// coloured credit or debit. A system without a cost shows no payback period.
Totals AllTimeTotals(const std::optional<TotalsSums>& sums);
// Range totals: the same figures with the payback period "0.00", no colour changed, and the kWh
// balances keeping their "-".
Totals RangeTotals(const std::optional<TotalsSums>& sums);

TResult ShowAllTimeTotals(TKorvelODBConnect& db, qint64 pvId, Totals& totals);
TResult ShowRangeTotals(TKorvelODBConnect& db, qint64 pvId, const DateRange& range, Totals& totals);

// --- the month's day totals on the chart ---

struct DailyTotals {
    QList<double> solarExport;    // series 12 "Solar Export": b3TotalKwh
    QList<double> solarGenerated; // series 13 "Solar Generated": inv1TotalKwh
    QList<double> solarConsumed;  // series 14 "Solar Consumed": inv1TotalKwh - b3TotalKwh
    QList<double> imported;       // series 15 "Imported": e1TotalKwh
};
// The day readings of a month in date order; point k is labelled k + 1. A month without readings
// gives the message to show.
TResult LoadDailyTotals(TKorvelODBConnect& db, qint64 pvId, int year, int month, DailyTotals& totals);
QString DailyTotalsTitle(bool pageFetched);

// --- the bill projection ---

struct RateAverages {
    int count = 0; // day readings whose rates were read
    float fitRateKwh = 0;
    float standardRateKwh = 0;
    float meterCharge = 0;
    float gstRate = 0;
};
// The average rates stored with the day readings of the bill period (32-bit, as summed). A period
// without a day reading gives the message to show.
TResult ReadRateAverages(TKorvelODBConnect& db, qint64 pvId, const DateRange& period, RateAverages& averages);

// The whole days from the From date to the To date.
int BillDays(const QDate& from, const QDate& to);

struct BillProjection {
    int days = 0;
    Figure averageImportRate, averageMeterRate, averageExportRate;
    Figure averageDailyKwh, averageDailyExportKwh;
    Figure estimatedImportKwh, estimatedExportKwh;
    Figure importBillValue, meterCharge, totalExportBillValue, estGstValue;
    Figure billProjectionValue; // without its "-"; CreditGreen when it was negative, else Red
    QString crDr;               // lbBilCrDr: "Credit" or "Debit"
};
// The next bill from the daily averages shown with the totals and the average rates.
BillProjection ProjectBill(const RateAverages& averages, const Totals& shown, int days);
// The same from the database; the shown totals must hold daily averages.
TResult ProjectBill(TKorvelODBConnect& db, qint64 pvId, const DateRange& period, const Totals& shown,
                    BillProjection& projection);

} // namespace PvTotals
