#include "framework/KorvelToolBar.h"

#include <QEvent>
#include <QKeyEvent>

namespace KorvelToolBar {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* button = qobject_cast<QToolButton*>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                button->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

QToolBar* TextOnly(QWidget* owner) {
    auto* bar = new QToolBar(owner);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

QToolButton* Button(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                    EnterKey enter) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    if (enter == EnterKey::Presses) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(new EnterPressesButton(button));
    }
    bar->addWidget(button);
    return button;
}

} // namespace KorvelToolBar
