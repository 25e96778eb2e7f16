#include "framework/TKorvelHintPanel.h"

#include "framework/TKorvelControl.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TKorvelHintPanel::TKorvelHintPanel(QWidget* owner) : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    resize(60, 21);

    m_memo = new QPlainTextEdit(this);
    m_memo->setReadOnly(true);
    m_memo->setFocusPolicy(Qt::NoFocus);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setFrameShape(QFrame::Box);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = m_memo->palette();
    p.setColor(QPalette::Base, KorvelColors::InfoBackground());
    m_memo->setPalette(p);
    m_memo->setPlainText(QStringLiteral("TKorvel hint panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);

    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TKorvelHintPanel::CheckTime);
}

QString TKorvelHintPanel::Text() const {
    return m_memo->toPlainText();
}

void TKorvelHintPanel::setText(const QString& text) {
    if (m_memo->toPlainText() != text)
        m_memo->setPlainText(text);
}

QRect TKorvelHintPanel::screenRect(QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QRect TKorvelHintPanel::workArea() const {
    QScreen* screen = m_anchor ? m_anchor->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TKorvelHintPanel::ShowAt(QWidget* control, const QString& text, cbHint position) {
    if (!control)
        return;
    m_position = position;
    m_anchor = control;
    m_anchorRect = screenRect(control);
    setText(text);
    const QFontMetrics fm(m_memo->font());
    setGeometry(KorvelSql::HintPanelGeometry(m_anchorRect, fm.horizontalAdvance(text), fm.height(), position,
                                             workArea()));
    show();
    raise();
    m_timer.start();
}

void TKorvelHintPanel::CheckTime() {
    if (!m_anchor) {
        m_timer.stop();
        return;
    }
    const QRect r = screenRect(m_anchor);
    if (r.x() == m_anchorRect.x())
        return;
    const int x = KorvelSql::HintPanelFollowLeft(r, width(), workArea());
    if (x != this->x())
        move(x, this->y());
}

void TKorvelHintPanel::hideEvent(QHideEvent* e) {
    m_timer.stop();
    QFrame::hideEvent(e);
}
