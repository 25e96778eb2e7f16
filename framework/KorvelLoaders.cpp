#include "framework/KorvelLoaders.h"

#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelListBox.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TKorvelTreeView.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

QString cellText(const QVariantList& row, int column) {
    return column < row.size() ? VariantText(row[column]) : QString();
}

int cellId(const QVariantList& row) {
    if (row.isEmpty())
        return 0;
    return int(quint32(row[0].toLongLong()));
}

void selectAfterLoad(TKorvelComboBox* combo) {
    if (combo->count() == 0)
        return;
    const int index = combo->DefaultIndex();
    combo->setCurrentIndex(index > 0 && index < combo->count() ? index : 0);
}

void loadCombo(TKorvelODBConnect& db, const QString& sql, TKorvelComboBox* combo, const QVariantList& params,
               bool withDates) {
    if (!combo)
        return;
    combo->ClearAll();
    db.QueryParams(sql, params, [&](const QVariantList& row) {
        combo->SetRecordId(cellId(row));
        combo->addItem(cellText(row, 1));
        if (withDates)
            combo->ItemDates().push_back(TDateFromTo{cellText(row, 2), cellText(row, 3)});
        return true;
    });
    selectAfterLoad(combo);
}

void loadList(TKorvelODBConnect& db, const QString& sql, TKorvelListBox* list, const QVariantList& params,
              bool withCode) {
    if (!list)
        return;
    list->ClearAll();
    db.QueryParams(sql, params, [&](const QVariantList& row) {
        list->SetRecordId(cellId(row));
        list->addItem(withCode ? cellText(row, 1) + QStringLiteral(" : ") + cellText(row, 2)
                               : cellText(row, 1));
        return true;
    });
    if (list->count() > 0)
        list->setCurrentRow(0);
}

int childCount(TKorvelTreeView* tree, TKorvelNode* parent) {
    return parent ? parent->childCount() : tree->topLevelItemCount();
}

TKorvelNode* childAt(TKorvelTreeView* tree, TKorvelNode* parent, int i) {
    return parent ? parent->childNode(i) : tree->nodeAt(i);
}

void applyOptions(TKorvelNode* node, const TKorvelNodeOptions& options) {
    if (!options.keepsNodeColor())
        node->setNodeColor(options.NodeColor());
    if (options.FontName() != QLatin1String("0"))
        node->setFontName(options.FontName());
    node->setFontStyle(options.FontStyle());
    node->setImageIndex(options.ImageIndex());
    node->setSelectedIndex(options.SelectedIndex());
    node->setStateIndex(options.StateIndex());
}

TKorvelNode* addLine(TKorvelTreeView* tree, TKorvelNode* parent, const QString& text,
                     const QColor& colour = QColor(), const QString& fontName = QString()) {
    TKorvelNode* node = tree->CreateNode(parent);
    node->setText(0, text);
    if (colour.isValid())
        node->setNodeColor(colour);
    if (!fontName.isEmpty())
        node->setFontName(fontName);
    return node;
}

} // namespace

void LoadCombo(TKorvelODBConnect& db, const QString& sql, TKorvelComboBox* combo,
               const QVariantList& params) {
    loadCombo(db, sql, combo, params, false);
}

void LoadComboFromToDates(TKorvelODBConnect& db, const QString& sql, TKorvelComboBox* combo,
                          const QVariantList& params) {
    loadCombo(db, sql, combo, params, true);
}

void LoadCombo(const TKorvelListEntries& entries, TKorvelComboBox* combo) {
    if (!combo)
        return;
    combo->ClearAll();
    for (const TKorvelListEntry& e : entries) {
        combo->SetRecordId(e.id);
        combo->addItem(e.text);
    }
    selectAfterLoad(combo);
}

void LoadList(const TKorvelListEntries& entries, TKorvelListBox* list) {
    if (!list)
        return;
    list->ClearAll();
    for (const TKorvelListEntry& e : entries) {
        list->SetRecordId(e.id);
        list->addItem(e.text);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void LoadList(TKorvelODBConnect& db, const QString& sql, TKorvelListBox* list, const QVariantList& params) {
    loadList(db, sql, list, params, false);
}

void LoadCodeList(TKorvelODBConnect& db, const QString& sql, TKorvelListBox* list,
                  const QVariantList& params) {
    loadList(db, sql, list, params, true);
}

void AddTreeNode(TKorvelODBConnect& db, TKorvelTreeView* tree, TKorvelNode* parent,
                 const TKorvelNodeOptions& options, const QString& sql, const QVariantList& params) {
    if (!tree)
        return;
    db.QueryParams(sql, params, [&](const QVariantList& row) {
        const int id = cellId(row);
        const QString text = cellText(row, 1);
        bool shown = false;
        for (int i = 0; i < childCount(tree, parent) && !shown; ++i) {
            const TKorvelNode* child = childAt(tree, parent, i);
            if (!child)
                continue;
            shown = child->RecordId() == id || (child->RecordId() == -1 && child->text(0) == text);
        }
        if (!shown)
            AppendNode(tree, parent, options, id, text);
        return true;
    });
}

TKorvelNode* AppendNode(TKorvelTreeView* tree, TKorvelNode* parent, const TKorvelNodeOptions& options,
                        int recordId, const QString& text) {
    if (!tree)
        return nullptr;
    TKorvelNode* node = tree->CreateNode(parent);
    node->setText(0, text);
    node->setRecordId(recordId);
    applyOptions(node, options);
    return node;
}

TKorvelNode* AddTreeNode(TKorvelTreeView* tree, TKorvelNode* parent, const TKorvelNodeOptions& options,
                         const QString& text) {
    if (!tree)
        return nullptr;
    TKorvelNode* last = nullptr;
    for (int i = 0; i < childCount(tree, parent); ++i) {
        TKorvelNode* child = childAt(tree, parent, i);
        if (!child)
            continue;
        last = child;
        QString childText = child->text(0);
        if (childText.contains(QLatin1Char('(')))
            childText = childText.left(childText.indexOf(QStringLiteral(" (")));
        if (child->RecordId() == -1 && childText == text)
            return last;
    }
    return AppendNode(tree, parent, options, -1, text);
}

TKorvelNode* AddTreeNode(TKorvelTreeView* tree, TKorvelNode* parent, const QString& text,
                         const TKorvelNodeOptions& options) {
    return AppendNode(tree, parent, options, -1, text); // -1: a new node's own record id
}

bool GetTableNames(TKorvelODBConnect& db, const QString& databaseName, QComboBox* combo) {
    const bool any = db.GetTableNames(databaseName);
    if (combo) {
        combo->clear();
        for (const TableNames& t : db.TableNameList())
            combo->addItem(t.name);
    }
    return any;
}

bool GetTableNames(TKorvelODBConnect& db, const QString& databaseName, TKorvelTreeView* tree) {
    const bool any = db.GetTableNames(databaseName);
    if (tree) {
        tree->clear();
        for (const TableNames& t : db.TableNameList())
            addLine(tree, nullptr, t.name);
    }
    return any;
}

void GetTableNamesForDSNTree(TKorvelODBConnect& db, const QString& databaseName, TKorvelTreeView* tree) {
    if (!tree)
        return;
    TKorvelNode* root = addLine(tree, nullptr, QStringLiteral("Table Names"));
    db.GetTableNames(databaseName);
    for (const TableNames& t : db.TableNameList()) {
        TKorvelNode* table = addLine(tree, root, t.name);
        TKorvelNode* fieldsNode = addLine(tree, table, QStringLiteral("Fields"));
        std::vector<std::unique_ptr<TKorvelField>> columns;
        db.GetColDefProperties(columns, t.name, QString());
        for (const auto& c : columns) {
            addLine(tree, fieldsNode, QStringLiteral("Name: ") + c->FieldName, QColor(Qt::blue));
            addLine(tree, fieldsNode, QStringLiteral("Size: ") + QString::number(c->ColumnSize));
            addLine(tree, fieldsNode,
                    QStringLiteral("DataType: ") + c->TypeName + QStringLiteral(" (") +
                        QString::number(c->DataType) + QStringLiteral(")"));
            addLine(tree, fieldsNode, QStringLiteral("Ordinal Pos: ") + QString::number(c->OrdinalPosition));
            addLine(tree, fieldsNode, QStringLiteral("Nullable: ") + QString::number(c->Nullable));
        }
    }
}

void GetTableKeys(TKorvelODBConnect& db, const QString& table, TKorvelNode* node, TKorvelTreeView* tree) {
    const QString sql = db.GetKeySql(table);
    if (sql.isEmpty() || !tree)
        return;
    for (const QString& key : db.StringValues(sql)) {
        if (!key.isEmpty())
            addLine(tree, node, key);
    }
}

void ODBCDrivers(TKorvelODBConnect& db, QComboBox* combo) {
    if (!combo)
        return;
    combo->clear();
    combo->addItems(db.ODBCDrivers());
}

void GetDataSourceDriverNames(TKorvelODBConnect& db, QComboBox* combo) {
    if (!combo)
        return;
    combo->clear();
    combo->addItems(db.DataSourceDriverNames());
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

void DataSources(TKorvelTreeView* tree) {
    if (!tree)
        return;
    std::vector<SqlSession> sessions;
    TKorvelODBConnect::odbcDsn(sessions);
    const QString tahoma = QStringLiteral("Tahoma");
    TKorvelNode* root =
        addLine(tree, nullptr, QStringLiteral("ODBC - Data Source Names (DSN)"), QColor(), tahoma);
    tree->setCurrentItem(root);
    const QColor green(0x00, 0x80, 0x00), blue(0x00, 0x00, 0xFF), gray(0x80, 0x80, 0x80),
        fuchsia(0xFF, 0x00, 0xFF), olive(0x80, 0x80, 0x00), teal(0x00, 0x80, 0x80), red(0xFF, 0x00, 0x00);
    for (const SqlSession& s : sessions) {
        TKorvelNode* source = addLine(tree, root, s.name);
        tree->setCurrentItem(source);
        TKorvelNode* values = addLine(tree, source, QStringLiteral("DSN Values"), red, tahoma);
        addLine(tree, values, QStringLiteral("Driver: ") + s.driver, green);
        addLine(tree, values, QStringLiteral("Database: ") + s.database, blue);
        addLine(tree, values, QStringLiteral("File Path: ") + s.filePath, gray);
        addLine(tree, values, QStringLiteral("User: ") + s.user, fuchsia);
        // The password is not shown; the line keeps it for setSecurity.
        TKorvelNode* password = addLine(tree, values,
                                        QStringLiteral("Password: ") +
                                            (s.password.isEmpty() ? QString() : QStringLiteral("********")),
                                        olive);
        password->setData(0, Qt::UserRole, s.password);
        addLine(tree, values, QStringLiteral("Server: ") + s.server, teal);
        addLine(tree, values,
                QStringLiteral("Trusted Connection: ") +
                    (s.trusted ? QStringLiteral("True") : QStringLiteral("False")),
                green);
    }
    tree->setCurrentItem(root);
}

QString nodeData(const QString& line) {
    const qsizetype p = line.indexOf(QStringLiteral(": "));
    return p < 0 ? QString() : line.mid(p + 2);
}

void setSecurity(TKorvelODBConnect& db, QTreeWidgetItem* dataSourceNode) {
    if (!dataSourceNode)
        return;
    // The lines hang below the "DSN Values" node of the data source.
    QTreeWidgetItem* lines = dataSourceNode;
    if (dataSourceNode->childCount() > 0 && dataSourceNode->child(0)->text(0) == QLatin1String("DSN Values"))
        lines = dataSourceNode->child(0);
    if (lines->childCount() > 4) {
        db.setUserName(nodeData(lines->child(3)->text(0)));
        const QVariant kept = lines->child(4)->data(0, Qt::UserRole);
        db.setPassword(kept.isValid() ? kept.toString() : nodeData(lines->child(4)->text(0)));
    }
}

bool InvokeODBCAdministrator() {
    for (const char* name : {"ODBCManageDataSourcesQ5", "ODBCManageDataSourcesQ4"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return QProcess::startDetached(program, {});
    }
    return false;
}

int textWidth(const QFontMetrics& canvas, const QString& text) {
    return canvas.horizontalAdvance(text);
}

QString alignRight(const QFontMetrics& canvas, const QString& text, int width) {
    QString out = text;
    if (canvas.horizontalAdvance(QLatin1Char(' ')) <= 0)
        return out;
    while (canvas.horizontalAdvance(out) <= width)
        out.prepend(QLatin1Char(' '));
    return out;
}

QString alignCentre(const QFontMetrics& canvas, const QString& text, int width) {
    return alignRight(canvas, text, width / 2);
}
