#pragma once

#include "framework/TKorvelListEntry.h"

#include <QString>

class TKorvelODBConnect;

// The meters and read cycles the windows offer to choose from (the meter details, import and
// purge windows). A failed query gives an empty list; a failed connection is reported by db.
namespace MeterLists {

enum class MeterOrder { ByNmi, ByAddress };

// Every meter: id and NMI, ordered by NMI or by address.
TKorvelListEntries Meters(TKorvelODBConnect& db, MeterOrder order);

// The address of a meter; empty when it has none or there is no such meter.
QString MeterAddress(TKorvelODBConnect& db, qint64 meterId);

// The read cycles of a meter, by their To date: id and "<from> to <to>".
TKorvelListEntries ReadCycles(TKorvelODBConnect& db, qint64 meterId);

} // namespace MeterLists
