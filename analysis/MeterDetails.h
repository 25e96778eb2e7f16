#pragma once

#include <QString>
#include <QStringList>

class TKorvelODBConnect;

// What the meter details window offers and sends that needs no window: its choices, the texts its
// record agent reads and writes the meter row with, and the map search page.
namespace MeterDetails {

// The table the window's record agent saves into.
inline const QString kMeterTable = QStringLiteral("meter");
// The select the record agent fills the panel from: the meter row's columns in catalogue order.
QString MeterRowSelect(int meterId);
// The condition of the record agent's UPDATE of a meter row.
QString MeterRowCondition(int meterId);
// The id of the newest meter with this NMI (the one just added); 0 when there is none.
int NewestMeterId(TKorvelODBConnect& db, const QString& nmi);

// The peak start and end choices, half-hour steps from "12:00 am" to "11:30 pm" without
// "11:00 am" and "11:30 am" (46 entries). The meter row stores the chosen text.
QStringList PeakTimeEntries();

// The choices of the two precision lists: "2" to "6".
QStringList PrecisionEntries();

// The map search page for an address: blanks become "%20", and characters that would end or
// split the query ("&", "#", "+", "%", ...) are percent-encoded so the whole address is searched.
QString MapSearchUrl(const QString& address);

} // namespace MeterDetails
