#pragma once

#include <QString>
#include <QStringList>

// What the meter details window offers and sends that needs no window.
namespace MeterDetails {

// The peak start and end choices, half-hour steps from "12:00 am" to "11:30 pm" without
// "11:00 am" and "11:30 am" (46 entries). The meter row stores the chosen text.
QStringList PeakTimeEntries();

// The choices of the two precision lists: "2" to "6".
QStringList PrecisionEntries();

// The map search page for an address: blanks become "%20", and characters that would end or
// split the query ("&", "#", "+", "%", ...) are percent-encoded so the whole address is searched.
QString MapSearchUrl(const QString& address);

}  // namespace MeterDetails
