#include "framework/TKorvelListEntry.h"

#include "framework/TKorvelODBConnect.h"

TKorvelListEntries ListEntries(TKorvelODBConnect& db, const QString& sql, const QVariantList& params) {
    TKorvelListEntries entries;
    db.QueryParams(sql, params, [&entries](const QVariantList& row) {
        // Record ids are unsigned 32-bit, as the list controls keep them.
        entries.push_back({row.isEmpty() ? 0 : int(quint32(row[0].toLongLong())), VariantText(row.value(1))});
        return true;
    });
    return entries;
}
