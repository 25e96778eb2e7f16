#pragma once

#include <QColor>
#include <QFlags>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <vector>

class TKorvelTreeView;

enum class TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

// A tree node that stands for one database record and draws its text in its own colours and font.
class TKorvelNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;
    explicit TKorvelNode(const QString& fontName = QString());

    int RecordId() const { return m_recordId; }
    void setRecordId(int id) { m_recordId = id; }
    QColor NodeColor() const { return m_nodeColor; }
    void setNodeColor(const QColor& c);
    QColor SelectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& c);
    QColor SelectedBackgroundColor() const { return m_selectedBackground; }
    void setSelectedBackgroundColor(const QColor& c);
    TFontStyles FontStyle() const { return m_fontStyle; }
    void setFontStyle(TFontStyles s);
    QString FontName() const { return m_fontName; }
    void setFontName(const QString& name);

    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int i);
    int SelectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int i) { m_selectedIndex = i; }
    int StateIndex() const { return m_stateIndex; }
    void setStateIndex(int i) { m_stateIndex = i; }

    TKorvelNode* parentNode() const;
    TKorvelNode* childNode(int index) const;
    // The font the node's text is drawn with (size from the tree).
    QFont nodeFont(const QFont& treeFont) const;

private:
    void repaint();

    int m_recordId = -1;
    QColor m_nodeColor;
    QColor m_selectedColor;
    QColor m_selectedBackground;
    TFontStyles m_fontStyle;
    QString m_fontName;
    int m_imageIndex = 0;
    int m_selectedIndex = 0;
    int m_stateIndex = 0;
};

// The presentation a window gives to the nodes that the loaders add.
class TKorvelNodeOptions {
public:
    QColor NodeColor() const { return m_nodeColor; }
    void setNodeColor(const QColor& c) {
        if (c != m_nodeColor)
            m_nodeColor = c;
    }
    QColor SelectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& c) {
        if (c != m_selectedColor)
            m_selectedColor = c;
    }
    QColor SelectedBackgroundColor() const { return m_selectedBackground; }
    void setSelectedBackgroundColor(const QColor& c) {
        if (c != m_selectedBackground)
            m_selectedBackground = c;
    }
    TFontStyles FontStyle() const { return m_fontStyle; }
    void setFontStyle(TFontStyles s) {
        if (s != m_fontStyle)
            m_fontStyle = s;
    }
    QString FontName() const { return m_fontName; }
    void setFontName(const QString& s) {
        if (s != m_fontName)
            m_fontName = s;
    }
    int ImageIndex() const { return m_imageIndex; }
    void setImageIndex(int i) {
        if (i != m_imageIndex)
            m_imageIndex = i;
    }
    int SelectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int i) {
        if (i != m_selectedIndex)
            m_selectedIndex = i;
    }
    int StateIndex() const { return m_stateIndex; }
    void setStateIndex(int i) {
        if (i != m_stateIndex)
            m_stateIndex = i;
    }
    // A node colour of 0 (black, or no colour) leaves the node's own colour.
    bool keepsNodeColor() const {
        return !m_nodeColor.isValid() || m_nodeColor.rgb() == QColor(Qt::black).rgb();
    }

private:
    QColor m_nodeColor; // none: keep the node's default
    QColor m_selectedColor = QColor(Qt::white);
    QColor m_selectedBackground; // none: the highlight colour
    TFontStyles m_fontStyle;
    QString m_fontName;
    int m_imageIndex = 0;
    int m_selectedIndex = 0;
    int m_stateIndex = 0;
};

// A tree of TKorvelNodes whose texts are drawn in each node's own colours and font.
class TKorvelTreeView : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QLabel* Label READ getLabel WRITE setLabel)
public:
    explicit TKorvelTreeView(QWidget* parent = nullptr);

    // A new node with the tree's font name, appended under parent (a top-level node when none).
    TKorvelNode* CreateNode(TKorvelNode* parent = nullptr);

    void NodeColor(TKorvelNode* node, const QColor& c);
    void NodeSelColor(TKorvelNode* node, const QColor& c);
    void NodeBGColor(TKorvelNode* node, const QColor& c);
    void NodeFontStyle(TKorvelNode* node, TFontStyles styles);
    void NodeColors(TKorvelNode* node, const QColor& nodeColour, const QColor& selectedColour,
                    const QColor& selectedBackground, TFontStyles styles);
    void SetNodeObject(TKorvelNode*, QObject*) {}

    QLabel* getLabel() const { return m_label; }
    void setLabel(QLabel* label) { m_label = label; }
    TKorvelNode* getSelNode() const { return m_selNode; }
    void setSelNode(TKorvelNode* node) { m_selNode = node; }

    TKorvelNode* nodeAt(int topLevelIndex) const;
    TKorvelNode* selectedNode() const;
    // The images the nodes' image indexes refer to.
    void setImages(const std::vector<QIcon>& images) { m_images = images; }
    QIcon image(int index) const;

    // Asks for the nodes to be drawn again.
    void RepaintNodes();

signals:
    void KeyDown(QWidget* sender, int key, Qt::KeyboardModifiers modifiers);
    void NodesRepainted();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPointer<QLabel> m_label;
    TKorvelNode* m_selNode = nullptr;
    std::vector<QIcon> m_images;
};

// Draws a node: the base item first, then the node's text in its colours, font and style.
class TKorvelNodeDelegate : public QStyledItemDelegate {
public:
    explicit TKorvelNodeDelegate(TKorvelTreeView* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TKorvelTreeView* m_tree;
};
