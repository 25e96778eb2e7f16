#pragma once

#include "analysis/AnalysisRecords.h"
#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class TOdbcSession;

// A date or figure that the analysis cannot use; the text says what and where.
class TAnalysisError : public std::runtime_error {
public:
    explicit TAnalysisError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The stored columns of a bill (table readCycle) that the Bill Details page enters, in its entry
// order. Their names are written here and nowhere else (BillColumnName).
enum class BillColumn {
    docRef,
    nmiId,
    singleRate,
    readMonth,
    dateFrom,
    dateTo,
    daysInPeriod,
    totalKWH,
    openingBalance,
    rateChange1From,
    rateChange1To,
    rateChange2From,
    rateChange2To,
    totalExGst,
    gst,
    billTotal,
    peakCharge,
    peakRateOffered,
    peakKwh,
    peakRate1,
    peakRateOffered1,
    peakRateKwh1,
    peakRate2,
    peakRateOffered2,
    peakRateKwh2,
    shoulderRate,
    shoulderRateOffered,
    shoulderKwh,
    shoulderRate1,
    shoulderRateOffered1,
    shoulderKwh1,
    shoulderRate2,
    shoulderRateOffered2,
    shoulderKwh2,
    offPeakCharge,
    offPeakRateOffered,
    offpeakKwh,
    offPeakRate1,
    offPeakRateOffered1,
    offpeakRateKwh1,
    offPeakRate2,
    offPeakRateOffered2,
    offpeakRateKwh2,
    controlledLoadRate,
    controlledLoadRateOffered,
    controlledLoadkKwh,
    controlledLoadRate1,
    controlledLoadRateOffered1,
    controlledLoadkKwh1,
    controlledLoadRate2,
    controlledLoadRateOffered2,
    controlledLoadkKwh2,
    meterCharge,
    meterRateOffered,
    meterCharge1,
    meterRateOffered1,
    meterCharge2,
    meterRateOffered2,
    opConcession,
    offPeakConRateOffered,
    offpeakconKwh,
    opConCost,
    rebate,
    potDisc,
    otherDisc,
    solarRate,
    solarOffered,
    solarKwh,
    count
};

// What a column holds, and so which values it accepts.
enum class BillValue {
    text,
    integer,    // a whole number (the meter's id, the read month, days)
    flag,       // true or false
    date,       // a day
    money,      // dollars, a credit below 0
    ratePerKwh, // dollars per kWh
    ratePerDay, // dollars per day (the meter charge)
    kwh,        // energy
    percent     // the pay-on-time discount
};

QString BillColumnName(BillColumn column);
BillValue BillColumnValue(BillColumn column);
// The column of a name, ignoring letter case as SQLite does; empty when it is not an entered column.
std::optional<BillColumn> BillColumnOfName(const QString& name);
// Every entered column's name, in entry order.
const QStringList& BillColumnNames();

// Reads text as a number the way bill figures are stored or typed: empty is 0; "." is the decimal
// point (as stored), the system's number format is accepted too. False when not a number.
bool ParseBillNumber(const QString& text, double& value);

// The bill of a read cycle as the analysis, the verification, the report and the charts read it:
// its figures and dates, read once when the cycle is loaded. An empty figure counts as 0; what
// the analysis must tell apart from 0 keeps "not entered" (an invalid date, an empty bill total).
struct TBillFields {
    int cycleId = 0;
    int meterId = 0; // nmiId
    int readMonth = 0;
    QDate dateFrom, dateTo;                       // invalid when not entered
    QDate rate1From, rate1To, rate2From, rate2To; // invalid when the rate change is not set
    double totalKwh = 0;                          // totalKWH
    double openingBalance = 0;                    // carried in: a debit above 0, a credit below 0
    std::optional<double> billTotal;              // empty when not entered: the bill is not verified

    TPeriodValues peakRate{}; // base, rate change 1, rate change 2
    TPeriodValues shoulderRate{};
    TPeriodValues offPeakRate{};
    TPeriodValues controlledLoadRate{};
    TPeriodValues meterRate{}; // dollars per day

    double concessionRate = 0; // opConcession
    double concessionKwh = 0;  // offpeakconKwh
    double rebate = 0;
    double payOnTimePercent = 0; // potDisc
    double otherDiscount = 0;    // otherDisc
    double solarRate = 0;
    double solarKwh = 0;   // the solar kWh printed on the bill
    double peakKwh = 0;    // the peak and off-peak kWh printed on the bill
    double offPeakKwh = 0; // (the split of a dual-rate meter)

    // Reads the cycle's bill. An error ("Data Analysis") when the cycle does not exist or cannot be
    // read, or names every figure or date that cannot be read; out is then left as it was.
    static TResult Load(TOdbcSession& session, int cycleId, TBillFields& out);
};
