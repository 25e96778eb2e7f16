#pragma once

#include "analysis/BillFields.h"
#include "framework/KorvelMessages.h"
#include "framework/TKorvelListEntry.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct TConfig;
class TKorvelODBConnect;
class TOdbcSession;

// What the bill analysis window and `ohmix-cli bill` read and write besides the analysis: the
// read cycle row, the lists the window offers, the meter's address, retailer and network, the
// offered rates remembered for the next bill, and the checks a bill passes before it is stored.
// Every value that comes from a person is bound.
namespace ReadCycleRecord {

inline const QString kTable = QStringLiteral("readCycle");

// The select the record agent fills the Bill Details page from.
QString CycleRowSelect(int cycleId);
// The condition of the record agent's UPDATE of a read cycle (by its id alone, so that a bill
// moved to another meter is still found).
QString CycleRowCondition(int cycleId);
// The newest read cycle of a meter (the one just added); 0 when it has none.
int NewestCycleId(TKorvelODBConnect& db, int meterId);

// --- lists ---
TKorvelListEntries MetersByNmi(TKorvelODBConnect& db);                    // id, NMI: the tree
TKorvelListEntries MetersByAddress(TKorvelODBConnect& db);                // id, NMI: the NMI combos
TKorvelListEntries CyclesNewestFirst(TKorvelODBConnect& db, int meterId); // id, "<from> to <to>"
TKorvelListEntries Months(TKorvelODBConnect& db);
TKorvelListEntries Retailers(TKorvelODBConnect& db);
TKorvelListEntries Networks(TKorvelODBConnect& db);

// --- the meter ---
QString MeterAddress(TKorvelODBConnect& db, int meterId);
// Stores the address when it differs from the stored one; false when the database refused it.
bool StoreMeterAddress(TKorvelODBConnect& db, int meterId, const QString& address);
// The id of the meter with this NMI; 0 when there is none.
int MeterIdOfNmi(TKorvelODBConnect& db, const QString& nmi);
// Adds a meter with this NMI and address; its id, or 0 when the database refused it.
int AddMeter(TKorvelODBConnect& db, const QString& nmi, const QString& address);

enum class Company { Retailer, Network };
// The name of the meter's retailer or network; empty when it has none.
QString CompanyOfMeter(TKorvelODBConnect& db, Company kind, int meterId);
// The id of a retailer or network name; 0 when there is none.
int CompanyId(TKorvelODBConnect& db, Company kind, const QString& name);
// Adds a name; its id, or 0 when the database refused it.
int AddCompany(TKorvelODBConnect& db, Company kind, const QString& name);
// Makes companyId the meter's retailer or network. An error names what the database said.
TResult AssignCompany(TKorvelODBConnect& db, Company kind, int meterId, int companyId);

// --- offered rates ---
struct TOfferedRates {
    QString peak;
    QString offPeak;
    QString offPeakConcession;
    QString meter;
};
// The newest remembered offered rates (as stored, "." decimals); false when none is remembered.
bool LastOfferedRates(TKorvelODBConnect& db, TOfferedRates& rates);
// Remembers the offered rates of a saved bill unless the same four rates are remembered for the
// meter. The texts are shown figures (empty is 0). False when the database refused the insert.
bool RememberOfferedRates(TKorvelODBConnect& db, const TOfferedRates& shown, int meterId);

// --- the read cycle ---
bool HasReadings(TKorvelODBConnect& db, int cycleId);
// Deletes the readings of the read cycle and the cycle, in one transaction. An error says that
// nothing was deleted and why.
TResult DeleteReadCycle(TKorvelODBConnect& db, int cycleId);

// --- checks ---
// The dates of a bill as the Bill Details page holds them; a rate date is invalid when its box is empty.
struct TRateDates {
    QDate cycleFrom;
    QDate cycleTo;
    QDate rate1From;
    QDate rate1To;
    QDate rate2From;
    QDate rate2To;
};
enum class RateDateField { none, rate1From, rate1To, rate2From, rate2To };
struct TRateDateCheck {
    RateDateField field = RateDateField::none; // the first date that fails
    TResult result;                            // its refusal ("Please enter a valid Rate 1 ( From ) date.")
    bool ok() const { return field == RateDateField::none; }
};
// Each rate period is checked only when its From date is set: its From date inside the cycle
// (after the cycle's From date, not after its To date; rate 2 before it), its To date after its
// From date. A rate period's To date that is not set while its From date is fails too.
TRateDateCheck ValidateRateDates(const TRateDates& dates);
// The column of a rate date (the entered field a refusal names).
BillColumn RateDateColumn(RateDateField field);

// The readCycle column positions the page does not enter for this meter: the bands it does not
// include, and the rate-change periods whose From date is not set ("19,20,21,22,..."), for the
// record agent's ExcludeFields.
QString ExcludedFieldList(const TConfig& config, bool rate1Set, bool rate2Set);

// A rate typed inclusive of GST as the exclusive rate (value / 1.1) in the form "##0.0000";
// empty when text is not a number.
QString ExclusiveOfGst(const QString& text);

// Whole days between two dates (the absolute difference).
int DaysBetween(const QDate& a, const QDate& b);

// --- entering a bill without the window (the checks are those of analysis/BillEntry.h) ---
// The fields the Bill Details page enters, in its entry order (column names).
const QStringList& EnteredFieldNames();
// The entered fields of a read cycle as stored (dates as YYYY/MM/DD, numbers with "."), in entry
// order. An error when there is no such cycle.
TResult ReadEnteredFields(TOdbcSession& session, int cycleId,
                          std::vector<std::pair<QString, QString>>& fields);
// Enters or corrects fields of a read cycle: every name must be an entered field and every value
// pass CheckEnteredValue (a finite number within its bounds, a whole date from 1990 to 2100, the
// month 1 to 12 or a month's name), the NMI an existing meter id, the rate dates must pass
// ValidateRateDates with the stored ones; an empty value clears a field. Read, checked and written
// in one transaction; anything refused stores nothing and the result names the field.
TResult SetEnteredFields(TOdbcSession& session, int cycleId,
                         const std::vector<std::pair<QString, QString>>& values);
// Adds a read cycle of the meter from..to (the month of `to` as its read month); its id in *cycleId.
TResult AddReadCycle(TOdbcSession& session, int meterId, const QString& from, const QString& to,
                     int* cycleId);

} // namespace ReadCycleRecord
