#include "core/MeterLists.h"

#include "framework/TKorvelODBConnect.h"

namespace MeterLists {

TKorvelListEntries Meters(TKorvelODBConnect& db, MeterOrder order) {
    return ListEntries(db, order == MeterOrder::ByNmi
                               ? QStringLiteral("SELECT id, NMI FROM Meter ORDER BY NMI")
                               : QStringLiteral("SELECT id, NMI FROM Meter ORDER BY Address"));
}

QString MeterAddress(TKorvelODBConnect& db, qint64 meterId) {
    return VariantText(db.ValueParams(QStringLiteral("SELECT address FROM meter WHERE id = ?"), {meterId}));
}

TKorvelListEntries ReadCycles(TKorvelODBConnect& db, qint64 meterId) {
    return ListEntries(db,
                       QStringLiteral("SELECT id, (dateFrom || ' to ' || dateTo) AS cycle FROM readCycle "
                                      "WHERE nmiid = ? ORDER BY dateTo"),
                       {meterId});
}

} // namespace MeterLists
