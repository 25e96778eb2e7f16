#include "framework/TKorvelControl.h"

QString KorvelControlName(const QString& prefix, const QString& fieldName) {
    if (fieldName.isEmpty())
        return prefix;
    return prefix + fieldName.at(0).toUpper() + fieldName.mid(1);
}

namespace KorvelColors {
QColor Window() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}
QColor WindowText() {
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
}
QColor InfoBackground() {
    return QColor(0xFF, 0xFF, 0xE1);
}
QColor DarkShadow3D() {
    return QColor(0x69, 0x69, 0x69);
}
QColor Highlight() {
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}
} // namespace KorvelColors

QPlainTextEdit* CreateHintMemo(QWidget* control, const QColor& background, const QColor& text) {
    auto* memo = new QPlainTextEdit(control->parentWidget());
    memo->setObjectName(QStringLiteral("HintMemo"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    memo->setPalette(p);
    memo->hide();
    return memo;
}
