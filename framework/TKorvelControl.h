#pragma once

// What every data-bound control shares: the column it shows, its place in the entry order, the
// protected colours, the caption label, the hint memo, select-all on the first entry, and Tab
// handed to the window's key handler instead of moving the focus on its own.
//
// The record agent reads the shared values by property name ("FieldName", "Order", "DbOrdinal",
// "Protected", "DecimalNumbersOnly", "Text"); each control class publishes only the properties it
// has, so a control without one answers an invalid QVariant. The non-property parts (hint memo,
// label, colours) are reached through TKorvelControlInterface.

#include "framework/KorvelSqlText.h"

#include <QApplication>
#include <QColor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

// The name a control gets from its prefix and column: "te_" + "totalKwhCapacity" gives
// "te_TotalKwhCapacity".
QString KorvelControlName(const QString& prefix, const QString& fieldName);

// Colours the toolkit of the original controls called by name.
namespace KorvelColors {
QColor Window();         // background of edits (clWindow)
QColor WindowText();     // default text colour (clDefault)
QColor InfoBackground(); // clInfoBk
QColor DarkShadow3D();   // cl3DDkShadow
QColor Highlight();      // clHighlight
} // namespace KorvelColors

// The parts of a data-bound control that the record agent uses besides its properties.
class TKorvelControlInterface {
public:
    virtual ~TKorvelControlInterface() = default;
    virtual QWidget* widget() = 0;
    virtual QString FieldName() const = 0;
    virtual int Order() const = 0;
    virtual bool Protected() const = 0;
    virtual QLabel* Label() const = 0;
    virtual bool ShowHints() const = 0;
    virtual void setShowHints(bool on) = 0;
    virtual QPlainTextEdit* HintMemo() const = 0;
    virtual void setHintMemo(QPlainTextEdit* memo) = 0;
    virtual void setHintColors(const QColor& background, const QColor& text) = 0;
    virtual bool ShowHint() const = 0;
    virtual void setShowHint(bool on) = 0;
};

// The key event of a Tab or Backtab pressed without Ctrl or Alt; none for any other event. Such a
// key goes to the control's key handler (and from there to the window) instead of moving the focus.
inline QKeyEvent* PlainTabPress(QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return nullptr;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    return tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ? k : nullptr;
}

// A hint memo for a control: read-only, word-wrapped, parented to the control's parent, hidden.
QPlainTextEdit* CreateHintMemo(QWidget* control, const QColor& background, const QColor& text);

template <class Base> class TKorvelControl : public Base, public TKorvelControlInterface {
public:
    explicit TKorvelControl(QWidget* parent = nullptr) : Base(parent) {
        m_protectedBg = KorvelColors::Window();
        m_protectedFg = QColor(Qt::black);
        m_hintBack = KorvelColors::InfoBackground();
        m_hintText = QColor(Qt::black);
    }
    ~TKorvelControl() override { delete m_hintMemo.data(); }

    QWidget* widget() override { return this; }

    QString FieldName() const override { return m_fieldName; }
    void setFieldName(const QString& name) {
        m_fieldName = name;
        if (!name.isEmpty())
            this->setObjectName(KorvelControlName(m_namePrefix, name));
    }
    QString NamePrefix() const { return m_namePrefix; }
    void setNamePrefix(const QString& prefix) {
        m_namePrefix = prefix;
        if (!m_fieldName.isEmpty())
            this->setObjectName(KorvelControlName(prefix, m_fieldName));
    }
    int Order() const override { return m_order; }
    void setOrder(int order) { m_order = order; }
    int DbOrdinal() const { return m_dbOrdinal; }
    void setDbOrdinal(int ordinal) { m_dbOrdinal = ordinal; }
    bool AllowNull() const { return m_allowNull; }
    void setAllowNull(bool on) { m_allowNull = on; }
    bool FirstUpper() const { return m_firstUpper; }
    void setFirstUpper(bool on) { m_firstUpper = on; }
    // The text with its first letter and every letter after a space upper-cased, when FirstUpper.
    QString PrettyText(const QString& text) const {
        return m_firstUpper ? KorvelSql::PrettyText(text) : text;
    }
    bool DecimalNumbersOnly() const { return m_decimalOnly; }
    void setDecimalNumbersOnly(bool on) { m_decimalOnly = on; }
    QString ParamName() const { return m_paramName; }
    void setParamName(const QString& s) { m_paramName = s; }
    QString GroupName() const { return m_groupName; }
    void setGroupName(const QString& s) { m_groupName = s; }

    bool Protected() const override { return m_protected; }
    void setProtected(bool on) {
        m_protected = on;
        if (!hasProtectedColors())
            return;
        if (on)
            applyColors(m_protectedBg, m_protectedFg);
        else
            applyColors(KorvelColors::Window(), KorvelColors::WindowText());
    }
    QColor ProtectedBGColor() const { return m_protectedBg; }
    void setProtectedBGColor(const QColor& c) {
        m_protectedBg = c;
        SetProtectedColors();
    }
    QColor ProtectedFGColor() const { return m_protectedFg; }
    void setProtectedFGColor(const QColor& c) {
        m_protectedFg = c;
        SetProtectedColors();
    }
    // Applies the protected colours while Protected is set.
    void SetProtectedColors() {
        if (m_protected && hasProtectedColors())
            applyColors(m_protectedBg, m_protectedFg);
    }
    // The colours the control is drawn with now.
    QColor BackgroundColor() const { return this->palette().color(QPalette::Base); }
    QColor TextColor() const { return this->palette().color(QPalette::Text); }

    QLabel* Label() const override { return m_label; }
    void setLabel(QLabel* label) { m_label = label; }

    bool ShowHints() const override { return m_showHints; }
    void setShowHints(bool on) override { m_showHints = on; }
    QString Hint() const { return m_hint; }
    void setHint(const QString& hint) {
        m_hint = hint;
        this->setToolTip(m_showHint ? hint : QString());
    }
    // The toolkit's own tooltip switch.
    bool ShowHint() const override { return m_showHint; }
    void setShowHint(bool on) override {
        m_showHint = on;
        this->setToolTip(on ? m_hint : QString());
    }
    QPlainTextEdit* HintMemo() const override { return m_hintMemo; }
    void setHintMemo(QPlainTextEdit* memo) override { m_hintMemo = memo; }
    QColor HintBackColor() const { return m_hintBack; }
    QColor HintTextColor() const { return m_hintText; }
    void setHintColors(const QColor& background, const QColor& text) override {
        m_hintBack = background;
        m_hintText = text;
    }
    bool Entered() const { return m_entered; }

    // Creates (when missing), places and shows the hint memo below the control, or above it when
    // there is no room below.
    void setHintPos() {
        QWidget* parent = this->parentWidget();
        if (!parent)
            return;
        if (!m_hintMemo)
            m_hintMemo = CreateHintMemo(this, m_hintBack, m_hintText);
        QPalette p = m_hintMemo->palette();
        p.setColor(QPalette::Base, m_hintBack);
        p.setColor(QPalette::Text, m_hintText);
        m_hintMemo->setPalette(p);
        m_hintMemo->setPlainText(m_hint);
        const QFontMetrics fm(QApplication::font());
        m_hintMemo->setGeometry(KorvelSql::HintMemoGeometry(fm.horizontalAdvance(m_hint), fm.height(),
                                                            this->geometry(), parent->size()));
        m_hintMemo->show();
        m_hintMemo->raise();
    }

protected:
    // Emitted through the concrete class's KeyDown signal.
    virtual void emitKeyDown(int key, Qt::KeyboardModifiers modifiers) = 0;
    virtual bool hasProtectedColors() const { return true; }
    // True: the key is swallowed before the base control sees it.
    virtual bool filterKey(QKeyEvent*) { return false; }
    // Single-line controls keep Enter to themselves so that it never reaches a dialog's default
    // button after the agent has moved the focus.
    virtual bool keepsEnter() const { return true; }
    virtual void DoEnter() {
        m_entered = true;
        if (m_showHints)
            setHintPos();
    }
    virtual void DoExit() {
        m_entered = false;
        hideHintMemo();
    }
    void hideHintMemo() {
        if (!m_hintMemo)
            return;
        // Forgotten on exit; a later entry makes a new one.
        m_hintMemo->hide();
        m_hintMemo->deleteLater();
        m_hintMemo = nullptr;
    }
    void setEntered(bool on) { m_entered = on; }

    bool event(QEvent* e) override {
        if (QKeyEvent* tab = PlainTabPress(e)) {
            keyPressEvent(tab);
            return true;
        }
        return Base::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        emitKeyDown(e->key(), e->modifiers());
        if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
            e->accept();
            return;
        }
        if (filterKey(e)) {
            e->accept();
            return;
        }
        Base::keyPressEvent(e);
        if (keepsEnter() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
            e->accept();
    }
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        DoEnter();
    }
    void focusOutEvent(QFocusEvent* e) override {
        DoExit();
        Base::focusOutEvent(e);
    }

private:
    void applyColors(const QColor& background, const QColor& text) {
        QPalette p = this->palette();
        if (p.color(QPalette::Base) != background)
            p.setColor(QPalette::Base, background);
        if (p.color(QPalette::Text) != text)
            p.setColor(QPalette::Text, text);
        this->setPalette(p);
    }

    QString m_fieldName;
    QString m_namePrefix;
    int m_order = 0;
    int m_dbOrdinal = 0;
    bool m_allowNull = false;
    bool m_firstUpper = false;
    bool m_decimalOnly = false;
    bool m_protected = false;
    QColor m_protectedBg;
    QColor m_protectedFg;
    QPointer<QLabel> m_label;
    bool m_showHints = false;
    QString m_hint;
    bool m_showHint = true;
    QString m_paramName;
    QString m_groupName;
    QPointer<QPlainTextEdit> m_hintMemo;
    QColor m_hintBack;
    QColor m_hintText;
    bool m_entered = false;
};
