#include "MessageBoxes.h"

#include "KorvelMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString boxText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int runBox(const KorvelMessage& m, QMessageBox::StandardButtons buttons) {
    QMessageBox box(boxIcon(m.icon), m.caption, boxText(m.text), buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // commands and paths can be copied
    return box.exec();
}
}  // namespace

void InstallMessageBoxHandlers() {
    SetMessageHandler([](const KorvelMessage& m) { runBox(m, QMessageBox::Ok); });
    SetQuestionHandler(
        [](const KorvelMessage& m) { return runBox(m, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes; });
}
