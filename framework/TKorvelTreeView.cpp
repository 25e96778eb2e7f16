#include "framework/TKorvelTreeView.h"

#include "framework/TKorvelControl.h" // KorvelColors, PlainTabPress

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

TKorvelNode::TKorvelNode(const QString& fontName)
    : QTreeWidgetItem(NodeType), m_nodeColor(Qt::black), m_selectedColor(Qt::white),
      m_selectedBackground(KorvelColors::Highlight()), m_fontName(fontName) {}

void TKorvelNode::repaint() {
    if (auto* tree = qobject_cast<TKorvelTreeView*>(treeWidget()))
        tree->RepaintNodes();
}

void TKorvelNode::setNodeColor(const QColor& c) {
    if (c == m_nodeColor)
        return;
    m_nodeColor = c;
    repaint();
}

void TKorvelNode::setSelectedColor(const QColor& c) {
    if (c == m_selectedColor)
        return;
    m_selectedColor = c;
    repaint();
}

void TKorvelNode::setSelectedBackgroundColor(const QColor& c) {
    if (c == m_selectedBackground)
        return;
    m_selectedBackground = c;
    repaint();
}

void TKorvelNode::setFontStyle(TFontStyles s) {
    if (s == m_fontStyle)
        return;
    m_fontStyle = s;
    repaint();
}

void TKorvelNode::setFontName(const QString& name) {
    if (name == m_fontName)
        return;
    m_fontName = name;
    repaint();
}

void TKorvelNode::setImageIndex(int i) {
    m_imageIndex = i;
    if (auto* tree = qobject_cast<TKorvelTreeView*>(treeWidget()))
        setIcon(0, tree->image(i));
}

TKorvelNode* TKorvelNode::parentNode() const {
    QTreeWidgetItem* p = parent();
    return p && p->type() == NodeType ? static_cast<TKorvelNode*>(p) : nullptr;
}

TKorvelNode* TKorvelNode::childNode(int index) const {
    QTreeWidgetItem* c = child(index);
    return c && c->type() == NodeType ? static_cast<TKorvelNode*>(c) : nullptr;
}

QFont TKorvelNode::nodeFont(const QFont& treeFont) const {
    QFont f = treeFont;
    if (!m_fontName.isEmpty())
        f.setFamily(m_fontName);
    f.setBold(m_fontStyle.testFlag(TFontStyle::fsBold));
    f.setItalic(m_fontStyle.testFlag(TFontStyle::fsItalic));
    f.setUnderline(m_fontStyle.testFlag(TFontStyle::fsUnderline));
    f.setStrikeOut(m_fontStyle.testFlag(TFontStyle::fsStrikeOut));
    return f;
}

// ---------------------------------------------------------------------------------------------

TKorvelTreeView::TKorvelTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new TKorvelNodeDelegate(this));
}

TKorvelNode* TKorvelTreeView::CreateNode(TKorvelNode* parent) {
    auto* node = new TKorvelNode(font().family());
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

void TKorvelTreeView::NodeColor(TKorvelNode* node, const QColor& c) {
    if (!node)
        return;
    node->setNodeColor(c);
    RepaintNodes();
}

void TKorvelTreeView::NodeSelColor(TKorvelNode* node, const QColor& c) {
    if (!node)
        return;
    node->setSelectedColor(c);
    RepaintNodes();
}

void TKorvelTreeView::NodeBGColor(TKorvelNode* node, const QColor& c) {
    if (!node)
        return;
    node->setSelectedBackgroundColor(c);
    RepaintNodes();
}

void TKorvelTreeView::NodeFontStyle(TKorvelNode* node, TFontStyles styles) {
    if (!node)
        return;
    node->setFontStyle(styles);
    RepaintNodes();
}

void TKorvelTreeView::NodeColors(TKorvelNode* node, const QColor& nodeColour, const QColor& selectedColour,
                                 const QColor& selectedBackground, TFontStyles styles) {
    if (!node)
        return;
    node->setNodeColor(nodeColour);
    node->setSelectedColor(selectedColour);
    node->setSelectedBackgroundColor(selectedBackground);
    node->setFontStyle(styles);
    RepaintNodes();
}

TKorvelNode* TKorvelTreeView::nodeAt(int topLevelIndex) const {
    QTreeWidgetItem* item = topLevelItem(topLevelIndex);
    return item && item->type() == TKorvelNode::NodeType ? static_cast<TKorvelNode*>(item) : nullptr;
}

TKorvelNode* TKorvelTreeView::selectedNode() const {
    QTreeWidgetItem* item = currentItem();
    return item && item->type() == TKorvelNode::NodeType ? static_cast<TKorvelNode*>(item) : nullptr;
}

QIcon TKorvelTreeView::image(int index) const {
    if (index < 0 || size_t(index) >= m_images.size())
        return QIcon();
    return m_images[size_t(index)];
}

void TKorvelTreeView::RepaintNodes() {
    viewport()->update();
    emit NodesRepainted();
}

bool TKorvelTreeView::event(QEvent* e) {
    if (QKeyEvent* tab = PlainTabPress(e)) {
        keyPressEvent(tab);
        return true;
    }
    return QTreeWidget::event(e);
}

void TKorvelTreeView::keyPressEvent(QKeyEvent* e) {
    emit KeyDown(this, e->key(), e->modifiers());
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------

TKorvelNodeDelegate::TKorvelNodeDelegate(TKorvelTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

void TKorvelNodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (!item || item->type() != TKorvelNode::NodeType) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto* node = static_cast<const TKorvelNode*>(item);

    // The base drawing without the text.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // Then the node's text over it.
    const QFont font = node->nodeFont(m_tree->font());
    const QFontMetrics fm(font);
    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const bool bold = node->FontStyle().testFlag(TFontStyle::fsBold);
    const QColor textColor = selected ? node->SelectedColor() : node->NodeColor();
    const QColor brush = selected ? node->SelectedBackgroundColor() : m_tree->palette().color(QPalette::Base);

    QStyleOptionViewItem textOpt(option);
    initStyleOption(&textOpt, index);
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &textOpt, opt.widget);
    r.setWidth(fm.horizontalAdvance(text) + 4);
    const int grow = bold ? 2 : 1;
    r.adjust(-grow, -grow, grow, grow);
    r = r.intersected(option.rect);

    painter->save();
    painter->fillRect(r, brush);
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(QRect(r.left() + 2, r.top(), r.width() - 2, r.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize TKorvelNodeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QTreeWidgetItem* item = m_tree->itemFromIndex(index);
    if (item && item->type() == TKorvelNode::NodeType) {
        const QFontMetrics fm(static_cast<const TKorvelNode*>(item)->nodeFont(m_tree->font()));
        size.setWidth(std::max(size.width(), fm.horizontalAdvance(item->text(0)) + 30));
        size.setHeight(std::max(size.height(), fm.height() + 6));
    }
    return size;
}
