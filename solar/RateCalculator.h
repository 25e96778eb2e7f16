#pragma once

#include "framework/KorvelMessages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TKorvelODBConnect;

// The average rate calculator: the kWh and rate of each band of a bill (peak, off peak, shoulder,
// controlled load; and again for the period after a rate change) turned into each band's share
// of the kWh, each rate's share of the sum of rates, and the kWh-weighted average rate, which the
// PV details window takes as its standard rate. One rate set per PV installation lives in the
// `rates` table of the solar exposure database.
namespace RateCalculator {

constexpr int kBands = 4; // peak, off peak, shoulder, controlled load (rows p1 to p4, k1 to k4)

// The figures the user transfers from the bill.
struct RateSet {
    std::array<double, kBands> kwh{};             // p1 to p4
    std::array<double, kBands> kwhAfterChange{};  // p1R1 to p4R1
    std::array<double, kBands> rate{};            // k1 to k4, per kWh
    std::array<double, kBands> rateAfterChange{}; // k1R1 to k4R1
    int days = 0;                                 // days in the bill cycle
    // "Has Rate Change": without it the rows after the change take no part and are stored as 0.
    bool hasRateChange = false;
};

// What the calculator computes, as 32-bit floats like the window.
struct RateFigures {
    float totalKwh = 0;                               // p5
    std::array<float, kBands> kwhShare{};             // ap1 to ap4, % of p5
    std::array<float, kBands> kwhShareAfterChange{};  // ap1R1 to ap4R1
    float rateSum = 0;                                // k5
    std::array<float, kBands> rateShare{};            // ak1 to ak4, % of k5
    std::array<float, kBands> rateShareAfterChange{}; // ak1R1 to ak4R1
    float averageRate = 0;                            // avRate
};

// The format of p5, k5 and the shares.
inline const QString kShareFormat = QStringLiteral("###0.000");
// The format of the daily and yearly import handed to the PV details window.
inline const QString kImportFormat = QStringLiteral("#####0.00");

// The kWh total and shares, the rate sum and shares, and the average rate: the sum over the rows
// of rate times kWh divided by the kWh total as shown. A zero total gives shares and an average
// of 0, never a non-number.
RateFigures Compute(const RateSet& set);

// When the figures are computed: on leaving which field (Enter or Tab).
enum class ComputeStep { None, KwhFigures, RateFigures };
ComputeStep StepOnLeaving(const QString& fieldName, bool hasRateChange);

// One edit's text by its field name.
struct FieldText {
    QString fieldName;
    QString text;
};

// The fields the user types into, in entry order: p1, p1R1, p2, p2R1, ... k4R1, days.
QStringList EntryFields();
// The texts of the entry fields for a stored rate set (plain decimals; the rows after a rate
// change show 0 when it has none).
QList<FieldText> EntryTexts(const RateSet& set);
// The rate set read from the entry fields' texts (textOf gives a field's text; an empty text is
// 0). The first text that is no number, or a day count that is no whole number, stops the
// reading: badField names that field, badText is its text.
struct ShownRateSet {
    RateSet set;
    QString badField;
    QString badText;
};
ShownRateSet ReadRateSet(const std::function<QString(const QString&)>& textOf, bool hasRateChange);
// The computed edits' texts after a step: the kWh total and shares (p5, ap*), or the rate sum,
// the rate shares and the average rate (k5, ak*, avRate).
QList<FieldText> FigureTexts(const RateFigures& figures, ComputeStep step);

// What "Done" hands to the PV details window.
struct Handover {
    QString standardRateKwh; // te_StandardRateKwh: the average rate as a plain number
    QString estDailyImport;  // te_EstDailyImport: kWh total / days
    QString yearlyImportHrs; // te_YearlyImportHrs: kWh total / days * 365
};
// Zero days give 0 for the daily and yearly import.
Handover HandOver(const RateSet& set, const RateFigures& figures);

// The stored rate set of an installation; empty when it has none (or the id is -1, an
// installation not saved yet). hasRateChange is set when a row after the change holds a value.
// An error ("Ohmix - Average Rate Calculator") when the rates could not be read.
struct StoredRateSet {
    std::optional<RateSet> set;
    TResult result;
};
StoredRateSet LoadRateSet(TKorvelODBConnect& db, qint64 pvId);
// Stores the rate set and its figures for the installation: its row is updated, or made when it
// has none. Values are bound; one transaction.
TResult SaveRateSet(TKorvelODBConnect& db, qint64 pvId, const RateSet& set);

// The name of a band's field: stem, band number from 1, and "R1" for the row after the rate change
// ("p2", "k3R1").
QString BandField(const char* stem, int band, bool afterChange);

} // namespace RateCalculator
