// The loaders that fill combo boxes, list boxes and trees from real queries on a real database,
// and the listings of data sources and tables.
#include "framework/KorvelLoaders.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelListBox.h"
#include "framework/TKorvelTreeView.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

const QStringList kSchema{
    "CREATE TABLE meter (id INTEGER PRIMARY KEY, nmi VARCHAR, code VARCHAR)",
    "INSERT INTO meter VALUES(3, 'QB01', 'N1'), (4, 'QB02', 'N2'), (7, 'QB03', 'N3'), (9, 'QB04', 'N4'), "
    "(12, 'QB05', 'N5')",
    "CREATE TABLE readCycle (id INTEGER PRIMARY KEY, nmiId INT, dateFrom VARCHAR, dateTo VARCHAR)",
    "INSERT INTO readCycle VALUES(20, 3, '2011/01/01', '2011/03/31'), (21, 3, '2011/04/01', '2011/06/30')",
};

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { OpenTestDatabase(db, kSchema); }
    TKorvelODBConnect db;
    MessageLog log;
};

TEST_F(LoaderTest, LoadComboKeepsIdsAndSelectsTheDefaultItem) {
    TKorvelComboBox combo;
    combo.addItem("stale");
    combo.SetRecordId(99);
    combo.setDefaultIndex(2);
    LoadCombo(db, "SELECT id, nmi FROM meter ORDER BY id", &combo);
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.RecordIds(), (std::vector<int>{3, 4, 7, 9, 12}));
    EXPECT_EQ(combo.currentIndex(), 2); // the third item
    EXPECT_EQ(combo.getId(), 7);

    combo.setDefaultIndex(0);
    LoadCombo(db, "SELECT id, nmi FROM meter WHERE id > ? ORDER BY id", &combo, {5});
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), QStringLiteral("QB03")); // the first

    LoadCombo(db, "SELECT id, nmi FROM meter WHERE id < 0", &combo);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(combo.RecordIds().empty());

    LoadCombo(db, "SELECT id, nmi FROM meter", &combo);
    db.setConnected(false); // not connected: the box is left empty
    LoadCombo(db, "SELECT id, nmi FROM meter", &combo);
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(LoaderTest, LoadComboFromToDatesKeepsEachItemsDates) {
    TKorvelComboBox combo;
    LoadComboFromToDates(
        db, "SELECT id, dateFrom || ' - ' || dateTo, dateFrom, dateTo FROM readCycle ORDER BY id", &combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.FromDate(), QStringLiteral("2011/01/01"));
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.FromDate(), QStringLiteral("2011/04/01"));
    EXPECT_EQ(combo.ToDate(), QStringLiteral("2011/06/30"));
    EXPECT_EQ(combo.getId(), 21);
}

TEST_F(LoaderTest, EntriesOfTheLogicFillBoxesAsTheirQueriesDo) {
    const QString sql = QStringLiteral("SELECT id, nmi FROM meter ORDER BY id");
    const TKorvelListEntries entries = ListEntries(db, sql);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2].id, 7);
    EXPECT_EQ(entries[2].text, QStringLiteral("QB03"));

    TKorvelComboBox fromQuery, fromEntries;
    for (TKorvelComboBox* combo : {&fromQuery, &fromEntries}) {
        combo->addItem("stale");
        combo->SetRecordId(99);
        combo->setDefaultIndex(2);
    }
    LoadCombo(db, sql, &fromQuery);
    LoadCombo(entries, &fromEntries);
    EXPECT_EQ(fromEntries.RecordIds(), fromQuery.RecordIds());
    EXPECT_EQ(fromEntries.currentIndex(), 2);
    EXPECT_EQ(fromEntries.currentText(), fromQuery.currentText());
    LoadCombo(TKorvelListEntries{}, &fromEntries);
    EXPECT_EQ(fromEntries.count(), 0);
    EXPECT_EQ(fromEntries.currentIndex(), -1);

    TKorvelListBox list;
    LoadList(ListEntries(db, QStringLiteral("SELECT id, nmi FROM meter WHERE id > ? ORDER BY id DESC"), {5}),
             &list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.getId(), 12);
    EXPECT_TRUE(ListEntries(db, QStringLiteral("SELECT id, nmi FROM nosuch")).empty());
}

TEST_F(LoaderTest, ListBoxesGetIdsAndCodes) {
    TKorvelListBox list;
    LoadList(db, "SELECT id, nmi FROM meter ORDER BY id DESC", &list);
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.getId(), 12);
    LoadCodeList(db, "SELECT id, nmi, code FROM meter ORDER BY id", &list);
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("QB01 : N1"));
    EXPECT_EQ(list.RecordIds().front(), 3);
}

TEST_F(LoaderTest, TreeLoadingAddsEachRowOnce) {
    TKorvelTreeView tree;
    TKorvelNodeOptions options;
    options.setNodeColor(QColor(0, 0, 255));
    options.setFontStyle(TFontStyle::fsItalic);
    options.setFontName("0"); // keeps the tree's font
    options.setImageIndex(12);
    options.setSelectedIndex(12);
    TKorvelNode* root = AddTreeNode(&tree, nullptr, "Meters", options);
    ASSERT_NE(root, nullptr);
    AddTreeNode(db, &tree, root, options, "SELECT id, nmi FROM meter ORDER BY id");
    AddTreeNode(db, &tree, root, options, "SELECT id, nmi FROM meter ORDER BY id");
    ASSERT_EQ(root->childCount(), 5);
    const TKorvelNode* first = root->childNode(0);
    EXPECT_EQ(first->text(0), QStringLiteral("QB01"));
    EXPECT_EQ(first->RecordId(), 3);
    EXPECT_EQ(first->NodeColor(), QColor(0, 0, 255));
    EXPECT_EQ(first->FontStyle(), TFontStyles(TFontStyle::fsItalic));
    EXPECT_EQ(first->FontName(), tree.font().family());
    EXPECT_EQ(first->ImageIndex(), 12);

    // A grouping child with the row's text also counts as shown.
    TKorvelNode* cycles = AddTreeNode(&tree, nullptr, "Cycles", TKorvelNodeOptions());
    AddTreeNode(&tree, cycles, TKorvelNodeOptions(), QStringLiteral("2011/01/01"));
    AddTreeNode(db, &tree, cycles, TKorvelNodeOptions(), "SELECT id, dateFrom FROM readCycle ORDER BY id");
    ASSERT_EQ(cycles->childCount(), 2);
    EXPECT_EQ(cycles->childNode(0)->RecordId(), -1);
    EXPECT_EQ(cycles->childNode(1)->RecordId(), 21);
    EXPECT_EQ(cycles->childNode(1)->NodeColor(), QColor(Qt::black)); // colour 0: the node's own

    // Top-level rows when there is no parent.
    AddTreeNode(db, &tree, nullptr, TKorvelNodeOptions(), "SELECT id, nmi FROM meter WHERE id = 3");
    AddTreeNode(db, &tree, nullptr, TKorvelNodeOptions(), "SELECT id, nmi FROM meter WHERE id = 3");
    EXPECT_EQ(tree.topLevelItemCount(), 3);
}

TEST_F(LoaderTest, GroupingNodesAreFoundByTheirTextBeforeTheCount) {
    TKorvelTreeView tree;
    TKorvelNode* root = tree.CreateNode();
    TKorvelNode* year = AddTreeNode(&tree, root, TKorvelNodeOptions(), QStringLiteral("2011"));
    year->setText(0, QStringLiteral("2011 (4)"));
    EXPECT_EQ(AddTreeNode(&tree, root, TKorvelNodeOptions(), QStringLiteral("2011")), year);
    TKorvelNode* next = AddTreeNode(&tree, root, TKorvelNodeOptions(), QStringLiteral("2012"));
    EXPECT_NE(next, year);
    EXPECT_EQ(next->RecordId(), -1);
    EXPECT_EQ(root->childCount(), 2);
    TKorvelNode* plain = AddTreeNode(&tree, root, QStringLiteral("2011"), TKorvelNodeOptions());
    EXPECT_EQ(root->childCount(), 3); // this one always adds
    EXPECT_EQ(plain->RecordId(), -1);
}

TEST_F(LoaderTest, TablesAndColumnsAsATree) {
    TKorvelTreeView tree;
    GetTableNamesForDSNTree(db, "main", &tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Table Names"));
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* meter = root->child(0);
    EXPECT_EQ(meter->text(0), QStringLiteral("meter"));
    QTreeWidgetItem* fields = meter->child(0);
    EXPECT_EQ(fields->text(0), QStringLiteral("Fields"));
    ASSERT_EQ(fields->childCount(), 15); // five lines per column
    EXPECT_EQ(fields->child(5)->text(0), QStringLiteral("Name: nmi"));
    EXPECT_EQ(static_cast<TKorvelNode*>(fields->child(5))->NodeColor(), QColor(Qt::blue));
    EXPECT_EQ(fields->child(8)->text(0), QStringLiteral("Ordinal Pos: 2"));

    TKorvelComboBox combo;
    EXPECT_TRUE(GetTableNames(db, "main", &combo));
    EXPECT_GE(combo.count(), 2);
    EXPECT_NE(combo.findText("readCycle"), -1);
}

TEST_F(LoaderTest, DataSourcesAsATreeWithoutShowingPasswords) {
    const QString path = TestHome::newDatabasePath("dsn");
    TestHome::registerDataSource("ohmixLoaderTest", path);
    {
        QFile f(TestHome::odbcIniPath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        QTextStream out(&f);
        out << "[securedSource]\nDriver=SQLite3 ODBC Driver\nDatabase=" << path
            << "\nUID=meteruser\nPWD=s3cret\n\n";
    }
    TKorvelTreeView tree;
    DataSources(&tree);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("ODBC - Data Source Names (DSN)"));
    EXPECT_EQ(tree.currentItem(), root);
    QTreeWidgetItem* secured = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QLatin1String("securedSource"))
            secured = root->child(i);
    ASSERT_NE(secured, nullptr);
    QTreeWidgetItem* values = secured->child(0);
    EXPECT_EQ(values->text(0), QStringLiteral("DSN Values"));
    ASSERT_EQ(values->childCount(), 7);
    EXPECT_EQ(values->child(0)->text(0), QStringLiteral("Driver: SQLite3 ODBC Driver"));
    EXPECT_EQ(values->child(3)->text(0), QStringLiteral("User: meteruser"));
    EXPECT_FALSE(values->child(4)->text(0).contains("s3cret"));
    EXPECT_EQ(nodeData(values->child(3)->text(0)), QStringLiteral("meteruser"));

    setSecurity(db, secured);
    EXPECT_EQ(db.UserName(), QStringLiteral("meteruser"));
    EXPECT_EQ(db.Password(), QStringLiteral("s3cret"));

    TKorvelComboBox sources;
    GetDataSourceDriverNames(db, &sources);
    EXPECT_NE(sources.findText("ohmixLoaderTest", Qt::MatchStartsWith), -1);
    EXPECT_EQ(sources.currentIndex(), 0);
    TKorvelComboBox drivers;
    ODBCDrivers(db, &drivers);
    EXPECT_NE(drivers.findText("SQLite3 ODBC Driver"), -1);
}

TEST(TextAlignment, PadsWithSpacesUntilWiderThanTheWidth) {
    const QFontMetrics fm(QApplication::font());
    const QString text = QStringLiteral("12.50");
    EXPECT_EQ(textWidth(fm, text), fm.horizontalAdvance(text));
    EXPECT_EQ(alignRight(fm, text, textWidth(fm, text) - 1), text); // already wider: unchanged
    const QString right = alignRight(fm, text, 100);
    EXPECT_TRUE(right.endsWith(text));
    EXPECT_GT(fm.horizontalAdvance(right), 100);
    EXPECT_LE(fm.horizontalAdvance(right.mid(1)), 100); // one space fewer would not be
    const QString centre = alignCentre(fm, text, 100);
    EXPECT_GT(fm.horizontalAdvance(centre), 50);
    EXPECT_LE(fm.horizontalAdvance(centre.mid(1)), 50);
}

} // namespace
