#include "core/TfrmMsg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

TfrmMsg::TfrmMsg(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmMsg"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Analysing"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128)); // teal
    setPalette(p);
    resize(308, 25);

    lb = new QLabel(QStringLiteral("a"), this);
    lb->setObjectName(QStringLiteral("lb"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(13);
    lb->setFont(f);
    lb->setStyleSheet(QStringLiteral("color: white;"));
    lb->move(0, 0);
    lb->setMinimumWidth(300);

    // Below the client area: it shows only when a caller makes the window taller.
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setGeometry(8, 41, 292, 23);
    pb->setTextVisible(false);
    pb->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: red; }"));
    setMarquee(true);
    pb->setValue(44);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfrmMsg::Timer1Timer);
    Timer1->start();
    t = new QTimer(this);
    t->setObjectName(QStringLiteral("t"));
    t->setInterval(100);

    show();
}

void TfrmMsg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the owner (or the screen when there is none).
    const QRect area = parentWidget() ? parentWidget()->window()->frameGeometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
}

void TfrmMsg::setMarquee(bool on) {
    m_marquee = on;
    if (on)
        pb->setRange(0, 0);
    else
        pb->setRange(m_minimum, m_maximum);
}

void TfrmMsg::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
    if (!m_marquee)
        pb->setRange(minimum, maximum);
}

void TfrmMsg::setPosition(int position) {
    pb->setValue(position);
}

void TfrmMsg::StepIt() {
    int next = pb->value() + m_step;
    if (next > m_maximum)
        next = m_minimum; // wraps like a stepping bar does
    pb->setValue(next);
}

QPushButton* TfrmMsg::AddCancelButton() {
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bnCancel"));
    // Below the progress bar, which shows too once the window is this tall.
    cancel->setGeometry(228, 70, 72, 26);
    cancel->show();
    resize(width(), 102);
    // Work that stops its owner window leaves this window usable.
    setEnabled(true);
    return cancel;
}

void TfrmMsg::Timer1Timer() {
    // Keeps the window painted while its owner works.
    lb->setStyleSheet(QStringLiteral("color: blue;"));
    QCoreApplication::processEvents();
}
