#pragma once

#include <QObject>
#include <QString>
#include <QToolBar>
#include <QToolButton>

class QWidget;

// The tool bars of the record windows: text-only buttons with a hint, in a bar that does not move.
namespace KorvelToolBar {

enum class EnterKey {
    Ignored,
    Presses, // Enter on the focused button presses it, as on a push button: an entry order that
             // ends on Save saves on Enter
};

// The window's tool bar "ToolBar1".
QToolBar* TextOnly(QWidget* owner);

// A button named name at the end of bar.
QToolButton* Button(QToolBar* bar, const char* name, const QString& text, const QString& hint,
                    EnterKey enter);

// The same, running the window's handler when clicked.
template <class Window>
QToolButton* Button(QToolBar* bar, Window* window, void (Window::*handler)(), const char* name,
                    const QString& text, const QString& hint, EnterKey enter = EnterKey::Ignored) {
    QToolButton* button = Button(bar, name, text, hint, enter);
    QObject::connect(button, &QToolButton::clicked, window, handler);
    return button;
}

} // namespace KorvelToolBar
