// The data-bound controls on real widgets (offscreen): names, published properties, the decimal
// key filter, entry behaviour, colours, record ids, dates, hints, panels and tree nodes.
#include "framework/TKorvelCheckBox.h"
#include "framework/TKorvelComboBox.h"
#include "framework/TKorvelDateTimePicker.h"
#include "framework/TKorvelEdit.h"
#include "framework/TKorvelHintPanel.h"
#include "framework/TKorvelListBox.h"
#include "framework/TKorvelMemo.h"
#include "framework/TKorvelTreeView.h"
#include "tests/framework/FrameworkTestSupport.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Factory = std::function<QWidget*(QWidget*)>;

struct Kind {
    const char* name;
    Factory make;
};

const Kind kKinds[] = {
    {"edit", [](QWidget* p) -> QWidget* { return new TKorvelEdit(p); }},
    {"memo", [](QWidget* p) -> QWidget* { return new TKorvelMemo(p); }},
    {"check", [](QWidget* p) -> QWidget* { return new TKorvelCheckBox(p); }},
    {"combo", [](QWidget* p) -> QWidget* { return new TKorvelComboBox(p); }},
    {"list", [](QWidget* p) -> QWidget* { return new TKorvelListBox(p); }},
    {"date", [](QWidget* p) -> QWidget* { return new TKorvelDateTimePicker(p); }},
};

TEST(ControlNames, FollowPrefixAndFieldNameInEitherOrder) {
    for (const Kind& kind : kKinds) {
        QWidget parent;
        QWidget* a = kind.make(&parent);
        a->setObjectName(QStringLiteral("original"));
        a->setProperty("NamePrefix", QStringLiteral("te_"));
        EXPECT_EQ(a->objectName(), QStringLiteral("original"))
            << kind.name << ": prefix alone renames nothing";
        a->setProperty("FieldName", QStringLiteral("noPanels"));
        EXPECT_EQ(a->objectName(), QStringLiteral("te_NoPanels")) << kind.name;

        QWidget* b = kind.make(&parent);
        b->setProperty("FieldName", QStringLiteral("nmiid"));
        b->setProperty("NamePrefix", QStringLiteral("cb_"));
        EXPECT_EQ(b->objectName(), QStringLiteral("cb_Nmiid")) << kind.name;
        b->setProperty("FieldName", QString());
        EXPECT_EQ(b->objectName(), QStringLiteral("cb_Nmiid"))
            << kind.name << ": an empty field name keeps the name";
    }
}

TEST(ControlProperties, EachControlPublishesExactlyItsOwn) {
    struct Case {
        int kind; // index into kKinds
        const char* property;
        bool present;
    };
    const Case cases[] = {
        {0, "DecimalNumbersOnly", true},
        {0, "Text", true},
        {0, "FirstUpper", true},
        {1, "DecimalNumbersOnly", false},
        {1, "Text", true},
        {1, "ShowHints", false},
        {2, "DecimalNumbersOnly", false},
        {2, "Text", false},
        {2, "Protected", true},
        {3, "DecimalNumbersOnly", true},
        {3, "AllowNull", false},
        {3, "Lookup", true},
        {4, "Text", false},
        {4, "ShowHints", false},
        {4, "ProtectedBGColor", true},
        {5, "SqlFormat", true},
        {5, "FirstUpper", false},
        {5, "Order", true},
    };
    for (const Case& c : cases) {
        QWidget parent;
        QWidget* w = kKinds[c.kind].make(&parent);
        EXPECT_EQ(w->property(c.property).isValid(), c.present) << kKinds[c.kind].name << "." << c.property;
    }
    // Every kind takes part in the entry order, bound by name and ordinal.
    for (const Kind& kind : kKinds) {
        QWidget parent;
        QWidget* w = kind.make(&parent);
        for (const char* p : {"FieldName", "Order", "DbOrdinal", "Protected"})
            EXPECT_TRUE(w->property(p).isValid()) << kind.name << "." << p;
        EXPECT_EQ(w->property("Order").toInt(), 0);
        EXPECT_EQ(w->property("DbOrdinal").toInt(), 0);
    }
}

TEST(TKorvelEdit, PrettyTextOnlyWithFirstUpper) {
    TKorvelEdit edit;
    EXPECT_EQ(edit.PrettyText("solar array one"), QStringLiteral("solar array one"));
    edit.setFirstUpper(true);
    EXPECT_EQ(edit.PrettyText("solar array one"), QStringLiteral("Solar Array One"));
    EXPECT_EQ(edit.PrettyText("NSW office"), QStringLiteral("NSW Office"));
}

// A window with edits that has the focus, as on a desktop.
struct EditWindow {
    QWidget window;
    TKorvelEdit* first = new TKorvelEdit(&window);
    TKorvelEdit* second = new TKorvelEdit(&window);
    EditWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
    }
};

TEST(TKorvelEdit, DecimalFilterActsOnTypedKeys) {
    struct Case {
        const char* start;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"", "1.5.2", "1.52"}, // a second "." is refused
        {"", "--1", "-1"},     // a second "-" is refused
        {"", "-", "-"},        // "-" into an empty edit
        {"", "1-2", "12"},     // "-" only in front
        {"", "a1b", "1"},      // letters are refused
        {"", "1,000", "1000"}, // so is the grouping comma
    };
    for (const Case& c : cases) {
        EditWindow w;
        ASSERT_TRUE(ShowActive(w.window));
        w.first->setDecimalNumbersOnly(true);
        w.first->setText(QString::fromUtf8(c.start));
        w.first->setFocus();
        w.first->deselect();
        w.first->end(false);
        TypeText(QString::fromUtf8(c.typed));
        EXPECT_EQ(w.first->text(), QString::fromUtf8(c.result)) << "typing " << c.typed;
    }
}

TEST(TKorvelEdit, DecimalFilterLetsBackspaceAndReplacementThrough) {
    EditWindow w;
    w.first->setDecimalNumbersOnly(true);
    w.first->setText(QStringLiteral("-1.5"));
    ASSERT_TRUE(ShowActive(w.window));
    w.second->setFocus();
    w.first->setFocus(); // the first entry selects the whole text
    ASSERT_EQ(w.first->selectedText(), QStringLiteral("-1.5"));
    TypeText(QStringLiteral("-2.5")); // replaces the selection: "-" and "." are allowed again
    EXPECT_EQ(w.first->text(), QStringLiteral("-2.5"));
    PressKey(Qt::Key_Backspace);
    PressKey(Qt::Key_Backspace);
    EXPECT_EQ(w.first->text(), QStringLiteral("-2"));

    w.second->setText(QStringLiteral("abc")); // without the filter anything goes
    w.second->setFocus();
    w.second->end(false);
    TypeText(QStringLiteral("x.-"));
    EXPECT_EQ(w.second->text(), QStringLiteral("abcx.-"));
}

TEST(TKorvelEdit, SelectsAllOnceOnEachVisit) {
    EditWindow w;
    w.first->setText(QStringLiteral("Roof"));
    ASSERT_TRUE(ShowActive(w.window));
    w.second->setFocus(Qt::OtherFocusReason);
    w.first->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(w.first->Entered());
    EXPECT_EQ(w.first->selectedText(), QStringLiteral("Roof"));
    w.second->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(w.first->Entered());
    EXPECT_TRUE(w.second->Entered());
}

TEST(ProtectedColors, ShownWhileProtectedAndUndoneAfter) {
    const QColor bg(255, 255, 0), fg(0, 0, 255), bg2(0, 255, 0);
    TKorvelEdit edit;
    const QColor windowBg = edit.BackgroundColor();
    const QColor windowFg = edit.TextColor();
    edit.setProtectedBGColor(bg); // not protected: no effect yet
    edit.setProtectedFGColor(fg);
    EXPECT_EQ(edit.BackgroundColor(), windowBg);
    edit.setProtected(true);
    EXPECT_EQ(edit.BackgroundColor(), bg);
    EXPECT_EQ(edit.TextColor(), fg);
    edit.setProtectedBGColor(bg2); // while protected: applied at once
    EXPECT_EQ(edit.BackgroundColor(), bg2);
    edit.setProtected(false);
    EXPECT_EQ(edit.BackgroundColor(), windowBg);
    EXPECT_EQ(edit.TextColor(), windowFg);

    TKorvelListBox list; // list boxes and memos have the colours too
    list.setProtectedBGColor(bg);
    list.setProtected(true);
    EXPECT_EQ(list.BackgroundColor(), bg);

    TKorvelCheckBox check; // a check box's protection is a flag without colours
    const QColor checkBg = check.BackgroundColor();
    check.setProtected(true);
    EXPECT_TRUE(check.Protected());
    EXPECT_EQ(check.BackgroundColor(), checkBg);
}

TEST(RecordIds, RepeatedIdsGetAZeroSlot) {
    TKorvelCheckBox check;
    check.SetRecordId(5);
    check.SetRecordId(5);
    EXPECT_EQ(check.RecordIds(), (std::vector<int>{5, 0}));
    EXPECT_EQ(check.GetId(0), 5);
    check.ClearVector();
    EXPECT_TRUE(check.RecordIds().empty());

    TKorvelComboBox combo;
    for (int id : {7, 8, 7})
        combo.SetRecordId(id);
    EXPECT_EQ(combo.RecordIds(), (std::vector<int>{7, 8, 0}));
}

TEST(TKorvelComboBox, IdOfTheSelectedItem) {
    TKorvelComboBox combo;
    EXPECT_EQ(combo.getId(), -1); // no items
    combo.addItems({"Alpha", "Beta", "Gamma"});
    EXPECT_EQ(combo.getId(), -1); // no ids
    for (int id : {11, 12, 13})
        combo.SetRecordId(id);
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.getId(), 12);
    EXPECT_EQ(combo.property("RecordId").toInt(), 12);
    combo.setEditText(QStringLiteral("Something typed"));
    EXPECT_EQ(combo.getId(), -1); // typed text is not the selected record
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.getId(), -1);
    EXPECT_EQ(combo.GetIndexById(13), 2);
    EXPECT_EQ(combo.GetIndexById(99), -1);
    combo.ClearAll();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.RecordIds().empty());
}

TEST(TKorvelComboBox, FindsItemsByValueAndLikeness) {
    TKorvelComboBox combo;
    combo.addItems({"A", "B", "A"});
    EXPECT_EQ(combo.GetIndexByValue("A"), 2); // the last equal item
    EXPECT_EQ(combo.LastFoundIndex(), 2);
    EXPECT_EQ(combo.GetIndexByValue("a"), -1); // case-sensitive
    combo.clear();
    combo.addItems({"Origin Energy", "AGL Energy"});
    EXPECT_EQ(combo.GetLike("Energy"), QStringLiteral("Origin Energy"));
    EXPECT_EQ(combo.GetLike("nothing"), QStringLiteral("Origin Energy")); // unchanged when none
}

TEST(TKorvelComboBox, DefaultIndexDatesAndCountries) {
    TKorvelComboBox combo;
    combo.addItems({"a", "b", "c"});
    combo.setDefaultIndex(2);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.FromDate(), QString()); // no dates kept
    combo.ItemDates() = {
        {"2011/01/01", "2011/03/31"}, {"2011/04/01", "2011/06/30"}, {"2011/07/01", "2011/09/30"}};
    EXPECT_EQ(combo.FromDate(), QStringLiteral("2011/07/01"));
    EXPECT_EQ(combo.ToDate(), QStringLiteral("2011/09/30"));
    combo.setCountryList(true);
    EXPECT_EQ(combo.count(), 60);
    EXPECT_EQ(combo.currentText(), QStringLiteral("American Samoa"));
    EXPECT_EQ(combo.itemText(29), QStringLiteral("Korea, South"));
    combo.setCountryList(false);
    EXPECT_EQ(combo.count(), 0);
}

TEST(TKorvelListBox, IdOfTheSelectedItem) {
    TKorvelListBox list;
    EXPECT_EQ(list.getId(), -1);
    list.addItems({"x", "y"});
    list.SetRecordId(4);
    list.SetRecordId(9);
    list.setCurrentRow(1);
    EXPECT_EQ(list.getId(), 9);
    list.ClearAll();
    EXPECT_EQ(list.getId(), -1);
    EXPECT_TRUE(list.RecordIds().empty());
}

TEST(TKorvelDateTimePicker, SqlFormatReadsAndWritesDatabaseDates) {
    TKorvelDateTimePicker picker;
    picker.setSqlFormat(QStringLiteral("2011/7/3"));
    EXPECT_EQ(picker.date(), QDate(2011, 7, 3));
    EXPECT_EQ(picker.getSqlFormat(), QStringLiteral("2011/07/03"));
    EXPECT_TRUE(picker.HasDate());
    EXPECT_EQ(picker.SetDate(QStringLiteral("'2011-06-14'")), QDate(2011, 6, 14));

    picker.setSqlFormat(QStringLiteral("0000/00/00")); // the agent's empty date
    EXPECT_FALSE(picker.HasDate());
    EXPECT_EQ(picker.date(), QDate::currentDate());

    picker.setSqlFormat(QStringLiteral("2012/02/29"));
    picker.setSqlFormat(QStringLiteral("2011/13/45")); // unreadable: the date stays
    EXPECT_EQ(picker.date(), QDate(2012, 2, 29));
    EXPECT_FALSE(picker.SetDate(QStringLiteral("junk")).isValid());
}

TEST(TKorvelDateTimePicker, MirrorsItsDateIntoTheEditBoxWithFourDigitYears) {
    QWidget window;
    auto* picker = new TKorvelDateTimePicker(&window);
    auto* edit = new TKorvelEdit(&window);
    picker->setEditBox(edit);
    picker->setSqlFormat(QStringLiteral("2021/02/01"));
    EXPECT_TRUE(edit->text().contains(QStringLiteral("2021"))) << edit->text().toStdString();
    // Read back in the same locale form, the date is the same day (a two-digit year would not be).
    EXPECT_EQ(QLocale::system().toDate(edit->text(), KorvelSql::ShortDateFormat()), QDate(2021, 2, 1));
    EXPECT_EQ(picker->displayFormat(), KorvelSql::ShortDateFormat());
}

TEST(TKorvelDateTimePicker, LabelTurnsRedWhileFocused) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Date"), &window);
    auto* picker = new TKorvelDateTimePicker(&window);
    auto* other = new TKorvelEdit(&window);
    for (QWidget* w :
         {static_cast<QWidget*>(label), static_cast<QWidget*>(picker), static_cast<QWidget*>(other)})
        layout->addWidget(w);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::darkGreen);
    label->setPalette(p);
    picker->setLabel(label);
    ASSERT_TRUE(ShowActive(window));
    picker->setFocus();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    other->setFocus();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
}

// Tab and Enter go to the window's key handler (KeyDown) and move nothing by themselves; Enter
// never reaches a dialog's default button.
TEST(KeyHandling, TabAndEnterReachTheWindowHandler) {
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
    };
    const Case cases[] = {
        {"edit", [](QWidget* p) -> QWidget* { return new TKorvelEdit(p); }},
        {"combo", [](QWidget* p) -> QWidget* { return new TKorvelComboBox(p); }},
        {"date", [](QWidget* p) -> QWidget* { return new TKorvelDateTimePicker(p); }},
        {"check", [](QWidget* p) -> QWidget* { return new TKorvelCheckBox(p); }},
        {"memo", [](QWidget* p) -> QWidget* { return new TKorvelMemo(p); }},
        {"tree", [](QWidget* p) -> QWidget* { return new TKorvelTreeView(p); }},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        QWidget* control = c.make(&dialog);
        auto* after = new TKorvelEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        layout->addWidget(control);
        layout->addWidget(after);
        layout->addWidget(ok);
        QSignalSpy clicked(ok, &QPushButton::clicked);
        QList<int> keys;
        QMetaObject::Connection recorder;
        if (auto* e = qobject_cast<TKorvelEdit*>(control))
            recorder = QObject::connect(e, &TKorvelEdit::KeyDown,
                                        [&](QWidget*, int k, Qt::KeyboardModifiers) { keys << k; });
        else if (auto* cb = qobject_cast<TKorvelComboBox*>(control))
            recorder = QObject::connect(cb, &TKorvelComboBox::KeyDown,
                                        [&](QWidget*, int k, Qt::KeyboardModifiers) { keys << k; });
        else if (auto* d = qobject_cast<TKorvelDateTimePicker*>(control))
            recorder = QObject::connect(d, &TKorvelDateTimePicker::KeyDown,
                                        [&](QWidget*, int k, Qt::KeyboardModifiers) { keys << k; });
        else if (auto* ch = qobject_cast<TKorvelCheckBox*>(control))
            recorder = QObject::connect(ch, &TKorvelCheckBox::KeyDown,
                                        [&](QWidget*, int k, Qt::KeyboardModifiers) { keys << k; });
        else if (auto* m = qobject_cast<TKorvelMemo*>(control))
            recorder = QObject::connect(m, &TKorvelMemo::KeyDown,
                                        [&](QWidget*, int k, Qt::KeyboardModifiers) { keys << k; });
        else if (auto* t = qobject_cast<TKorvelTreeView*>(control))
            recorder = QObject::connect(t, &TKorvelTreeView::KeyDown,
                                        [&](QWidget*, int k, Qt::KeyboardModifiers) { keys << k; });
        ASSERT_TRUE(recorder) << c.name;
        ASSERT_TRUE(ShowActive(dialog)) << c.name;
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget()->window(), &dialog);
        PressKey(Qt::Key_Tab);
        EXPECT_TRUE(keys.contains(Qt::Key_Tab)) << c.name;
        EXPECT_FALSE(after->hasFocus()) << c.name << ": Tab moved the focus by itself";
        // A memo takes Enter as a new line; a tree is no entry field and leaves Enter to the dialog.
        if (!qobject_cast<TKorvelMemo*>(control) && !qobject_cast<TKorvelTreeView*>(control)) {
            PressKey(Qt::Key_Return);
            EXPECT_TRUE(keys.contains(Qt::Key_Return)) << c.name;
            EXPECT_EQ(clicked.count(), 0) << c.name << ": Enter pressed the default button";
        }
    }
}

TEST(HintMemo, ShownBelowTheFocusedControlAndForgottenOnExit) {
    QWidget window;
    window.resize(400, 300);
    auto* edit = new TKorvelEdit(&window);
    edit->setGeometry(20, 20, 120, 24);
    auto* other = new TKorvelEdit(&window);
    other->setGeometry(20, 200, 120, 24);
    edit->setHint(QStringLiteral("The panel's rated power"));
    edit->setShowHints(true);
    edit->setHintColors(QColor(1, 2, 3), QColor(4, 5, 6));
    ASSERT_TRUE(ShowActive(window));
    edit->setFocus();
    QPlainTextEdit* memo = edit->HintMemo();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), edit->Hint());
    EXPECT_EQ(memo->parentWidget(), &window);
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(1, 2, 3));
    const QFontMetrics fm(QApplication::font());
    EXPECT_EQ(memo->geometry(), KorvelSql::HintMemoGeometry(fm.horizontalAdvance(edit->Hint()), fm.height(),
                                                            edit->geometry(), window.size()));
    EXPECT_EQ(memo->y(), 44); // directly below the edit
    other->setFocus();
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(edit->HintMemo(), nullptr);

    edit->setShowHints(false); // without ShowHints no memo appears
    edit->setFocus();
    EXPECT_EQ(edit->HintMemo(), nullptr);
}

TEST(DescriptionPanel, ShownOnlyForItemsWiderThanTheBox) {
    QWidget window;
    window.resize(500, 300);
    auto* combo = new TKorvelComboBox(&window);
    combo->setGeometry(50, 100, 100, 24);
    auto* other = new TKorvelEdit(&window);
    other->setGeometry(50, 200, 100, 24);
    combo->setShowItemTextOvererflow(true);
    combo->setShowPanelPosition(cbHint::cBottom);
    combo->addItems(
        {QStringLiteral("Short"), QStringLiteral("A retailer name far too long for this little box")});
    ASSERT_TRUE(ShowActive(window));
    combo->setFocus();
    EXPECT_TRUE(combo->DescriptionPanel() == nullptr || !combo->DescriptionPanel()->isVisible());
    combo->setCurrentIndex(1);
    ASSERT_NE(combo->DescriptionPanel(), nullptr);
    TKorvelHintPanel* panel = combo->DescriptionPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->Text(), combo->itemText(1));
    EXPECT_GT(panel->y(), combo->mapToGlobal(QPoint(0, 0)).y()); // below the box
    EXPECT_FALSE(panel->hasFocus());
    EXPECT_TRUE(combo->hasFocus());
    combo->setCurrentIndex(0);
    EXPECT_FALSE(panel->isVisible());
    combo->setCurrentIndex(1);
    EXPECT_TRUE(panel->isVisible());
    other->setFocus(); // leaving the box destroys a showing panel
    EXPECT_EQ(combo->DescriptionPanel(), nullptr);
}

TEST(TKorvelHintPanel, FollowsItsAnchorWhenTheWindowMoves) {
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto* anchor = new TKorvelEdit(&window);
    anchor->setGeometry(20, 80, 100, 24);
    ASSERT_TRUE(ShowActive(window));
    TKorvelHintPanel panel;
    EXPECT_EQ(panel.Text(), QStringLiteral("TKorvel hint panel"));
    panel.ShowAt(anchor, QStringLiteral("hint"), cbHint::cTop);
    EXPECT_TRUE(panel.Timer()->isActive());
    EXPECT_EQ(panel.Timer()->interval(), 100);
    const int before = panel.x();
    panel.CheckTime();
    EXPECT_EQ(panel.x(), before); // the anchor has not moved
    window.move(window.x() + 60, window.y());
    QTest::qWait(20);
    panel.CheckTime();
    EXPECT_EQ(panel.x(), anchor->mapToGlobal(QPoint(0, 0)).x() + 10);
}

TEST(TKorvelTreeView, NodesStartWithTheirDefaults) {
    TKorvelTreeView tree;
    TKorvelNode* node = tree.CreateNode();
    EXPECT_EQ(node->RecordId(), -1);
    EXPECT_EQ(node->NodeColor(), QColor(Qt::black));
    EXPECT_EQ(node->SelectedColor(), QColor(Qt::white));
    EXPECT_EQ(node->SelectedBackgroundColor(), tree.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(node->FontName(), tree.font().family());
    EXPECT_EQ(node->FontStyle(), TFontStyles());
    TKorvelNode* child = tree.CreateNode(node);
    EXPECT_EQ(child->parentNode(), node);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST(TKorvelTreeView, RepaintsOnlyForRealChanges) {
    TKorvelTreeView tree;
    TKorvelNode* node = tree.CreateNode();
    QSignalSpy repaints(&tree, &TKorvelTreeView::NodesRepainted);
    node->setNodeColor(Qt::black); // the colour it has
    node->setSelectedColor(Qt::white);
    EXPECT_EQ(repaints.count(), 0);
    node->setNodeColor(Qt::red);
    EXPECT_EQ(repaints.count(), 1);
    node->setFontStyle(TFontStyle::fsBold);
    EXPECT_EQ(repaints.count(), 2);
    tree.NodeColor(nullptr, Qt::blue); // no node: nothing
    EXPECT_EQ(repaints.count(), 2);
}

int countColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++n;
    return n;
}

TEST(TKorvelTreeView, DrawsEachNodeInItsOwnColours) {
    TKorvelTreeView tree;
    tree.resize(300, 200);
    TKorvelNode* selected = tree.CreateNode();
    selected->setText(0, QStringLiteral("Selected meter WWWW"));
    selected->setSelectedColor(QColor(255, 255, 0));
    selected->setSelectedBackgroundColor(QColor(0, 0, 128));
    TKorvelNode* red = tree.CreateNode();
    red->setText(0, QStringLiteral("Red read cycle WWWW"));
    red->setNodeColor(QColor(200, 0, 0));
    red->setFontStyle(TFontStyle::fsBold);
    ASSERT_TRUE(ShowActive(tree));
    tree.setCurrentItem(selected);
    const QImage image = tree.viewport()->grab().toImage();
    const QRect selectedRow = tree.visualItemRect(selected);
    const QRect redRow = tree.visualItemRect(red);
    EXPECT_GT(countColour(image, selectedRow, QColor(0, 0, 128)), 50);  // the node's selection background
    EXPECT_GT(countColour(image, selectedRow, QColor(255, 255, 0)), 5); // and its selected text colour
    EXPECT_GT(countColour(image, redRow, QColor(200, 0, 0)), 5);        // the other keeps its own colour
    EXPECT_EQ(countColour(image, redRow, QColor(0, 0, 128)), 0);
}

} // namespace
