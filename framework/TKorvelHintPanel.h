#pragma once

#include "framework/KorvelSqlText.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QPlainTextEdit;

// A small floating panel that shows a text next to a control (a combo box item that does not fit
// the box). It never takes the focus, may extend beyond its window, and follows its anchor when
// the window moves.
class TKorvelHintPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
public:
    explicit TKorvelHintPanel(QWidget* owner = nullptr);

    QString Text() const;
    void setText(const QString& text);

    // Shows the panel above (cTop) or below (cBottom) control with text.
    void ShowAt(QWidget* control, const QString& text, cbHint position);
    // Timer step: follows an anchor that has moved.
    void CheckTime();

    QWidget* Anchor() const { return m_anchor; }
    QRect AnchorRect() const { return m_anchorRect; }
    cbHint Position() const { return m_position; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QTimer* Timer() { return &m_timer; }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    static QRect screenRect(QWidget* w);
    QRect workArea() const;

    QPlainTextEdit* m_memo = nullptr;
    QTimer m_timer;
    QPointer<QWidget> m_anchor;
    QRect m_anchorRect;
    cbHint m_position = cbHint::cTop;
};
