#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The state or territory of a household: it decides the local time of a plan whose windows are
// in local time (standard offset and daylight saving) and its public holidays.
enum class TState { unknown = 0, NSW, VIC, QLD, SA, WA, TAS, ACT, NT };

// "NSW", "VIC", ...; empty for unknown.
QString StateCode(TState state);
// The state of a code in any letter case; unknown for anything else (an empty text included).
TState StateOfCode(const QString& code);
// The eight codes in the order the program lists them.
const QStringList& StateCodes();

// The state a meter's NMI suggests by its first character (4 or N: NSW, 6 or V: VIC, 3 or Q:
// QLD, 2 or S: SA, 8 or T: TAS, 7: ACT, W: WA); unknown when the first character says nothing.
// Only a suggestion: a few networks' ranges share a first character, so the user can change it.
TState StateOfferedForNmi(const QString& nmi);

// Minutes from Australian Eastern Standard Time (the time of NEM12 intervals) to the state's
// standard time: 0 in the east, -30 in SA and the NT, -120 in WA.
int StandardOffsetMinutes(TState state);
// NSW, VIC, SA, TAS and the ACT keep daylight saving, from 2:00 standard time on the first Sunday
// of October to 2:00 standard time on the first Sunday of April.
bool HasDaylightSaving(TState state);
// Minutes from AEST to the state's local time at the AEST instant day + minute (0 to 1439): the
// standard offset, plus 60 while daylight saving is in force. An unknown state counts as AEST.
int LocalOffsetMinutes(TState state, const QDate& aestDay, int aestMinute);

// The public holidays the program carries: statewide holidays of the years
// FirstHolidayYear() to LastHolidayYear(). Regional ones (show days, regattas, local cups) are
// not in it.
int FirstHolidayYear();
int LastHolidayYear();
bool HolidayYearKnown(int year);
// The minute of the local day from which it is a public holiday in the state: 0 for a whole day,
// 1080 or 1140 for the evenings that are part-day holidays (Christmas Eve in QLD from 18:00; in SA
// and the NT Christmas Eve and New Year's Eve from 19:00); -1 when the day is none (or its year is
// not carried, or the state is unknown).
int PublicHolidayFrom(TState state, const QDate& localDay);
// The holiday's name ("Good Friday", ...), empty when the day is none.
QString PublicHolidayName(TState state, const QDate& localDay);
