#pragma once

// The operations that move query results into controls and trees, and the listings of tables,
// data sources and drivers shown in controls. They use the connection component's operations, so
// each opens and closes its own connection; the connection component itself knows no widget.
//
// The SQL texts are the program's own; values that come from outside go in params, bound to the
// text's "?" placeholders.

#include "framework/TKorvelListEntry.h"

#include <QFontMetrics>
#include <QString>
#include <QVariantList>

class QComboBox;
class TKorvelComboBox;
class TKorvelListBox;
class TKorvelNode;
class TKorvelNodeOptions;
class TKorvelODBConnect;
class TKorvelTreeView;
class QTreeWidgetItem;

// Clears the box; one item per row: record id = column 1, text = column 2; then selects the item
// at DefaultIndex when that is greater than 0, else the first.
void LoadCombo(TKorvelODBConnect& db, const QString& sql, TKorvelComboBox* combo,
               const QVariantList& params = {});
// As LoadCombo, and keeps columns 3 and 4 of each row as the item's from-date and to-date.
void LoadComboFromToDates(TKorvelODBConnect& db, const QString& sql, TKorvelComboBox* combo,
                          const QVariantList& params = {});
// Clears the list box; one item per row (id = column 1, text = column 2); selects the first.
void LoadList(TKorvelODBConnect& db, const QString& sql, TKorvelListBox* list,
              const QVariantList& params = {});
// LoadCombo and LoadList from entries a logic function returned (the same clearing and selection).
void LoadCombo(const TKorvelListEntries& entries, TKorvelComboBox* combo);
void LoadList(const TKorvelListEntries& entries, TKorvelListBox* list);
// As LoadList with the text column 2 + " : " + column 3.
void LoadCodeList(TKorvelODBConnect& db, const QString& sql, TKorvelListBox* list,
                  const QVariantList& params = {});

// One child of parent (a top-level node when none) per row (id = column 1, text = column 2),
// skipping rows that parent already shows: a child with that record id, or a grouping child
// (record id -1) with that text.
void AddTreeNode(TKorvelODBConnect& db, TKorvelTreeView* tree, TKorvelNode* parent,
                 const TKorvelNodeOptions& options, const QString& sql, const QVariantList& params = {});
// Adds a child with the text and record id, then applies the options.
TKorvelNode* AppendNode(TKorvelTreeView* tree, TKorvelNode* parent, const TKorvelNodeOptions& options,
                        int recordId, const QString& text);
// A grouping child (record id -1) with this text, unless one exists (a child's text is compared up
// to " (" when it has one); returns the new child, or the last child examined.
TKorvelNode* AddTreeNode(TKorvelTreeView* tree, TKorvelNode* parent, const TKorvelNodeOptions& options,
                         const QString& text);
// A child with the text and options; no record id is set.
TKorvelNode* AddTreeNode(TKorvelTreeView* tree, TKorvelNode* parent, const QString& text,
                         const TKorvelNodeOptions& options);

// The component's table list, shown in a combo box or as top-level nodes of a tree.
bool GetTableNames(TKorvelODBConnect& db, const QString& databaseName, QComboBox* combo);
bool GetTableNames(TKorvelODBConnect& db, const QString& databaseName, TKorvelTreeView* tree);
// "Table Names", per table its "Fields" and per column its name, size, type, position, nullability.
void GetTableNamesForDSNTree(TKorvelODBConnect& db, const QString& databaseName, TKorvelTreeView* tree);
// The primary key names of a table as children of node.
void GetTableKeys(TKorvelODBConnect& db, const QString& table, TKorvelNode* node, TKorvelTreeView* tree);
// The installed ODBC drivers / the known data sources as combo box items.
void ODBCDrivers(TKorvelODBConnect& db, QComboBox* combo);
void GetDataSourceDriverNames(TKorvelODBConnect& db, QComboBox* combo);
// The user's data sources with their entries, as a tree (a password shows as asterisks).
void DataSources(TKorvelTreeView* tree);
// Takes the user and password lines of a data source node built by DataSources.
void setSecurity(TKorvelODBConnect& db, QTreeWidgetItem* dataSourceNode);
// The part of a "Label: value" line after ": ".
QString nodeData(const QString& line);
// Starts the ODBC data source administrator when one is installed; false when none is.
bool InvokeODBCAdministrator();

// Spaces in front of text until it is drawn wider than width (right alignment) or than half of it.
QString alignRight(const QFontMetrics& canvas, const QString& text, int width);
QString alignCentre(const QFontMetrics& canvas, const QString& text, int width);
int textWidth(const QFontMetrics& canvas, const QString& text);
