#pragma once

#include <QString>
#include <QVariantList>

#include <vector>

class TKorvelODBConnect;

// One entry of a list a window offers to choose from: the record id it stands for and the text it
// shows. The logic returns these; the loaders put them into combo boxes and list boxes.
struct TKorvelListEntry {
    int id = 0;
    QString text;
};
using TKorvelListEntries = std::vector<TKorvelListEntry>;

// One entry per row of a query: id = column 1, text = column 2 (a NULL text reads empty). No row
// when the query fails; a failed connection is reported by the component.
TKorvelListEntries ListEntries(TKorvelODBConnect& db, const QString& sql, const QVariantList& params = {});
