#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon boxIcon(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString boxText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int runBox(MessageKind icon, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
           QWidget* parent) {
    QMessageBox box(boxIcon(icon), caption, boxText(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);  // commands and paths can be copied
    return box.exec();
}
}  // namespace

bool ShowResultBox(const TResult& result, QWidget* parent) {
    if (!result.asks()) {
        runBox(result.kind, result.text, result.caption, QMessageBox::Ok, parent);
        return true;
    }
    return runBox(result.kind, result.text, result.caption, QMessageBox::Yes | QMessageBox::No, parent) ==
           QMessageBox::Yes;
}

void InstallMessageBoxHandlers() {
    SetMessageHandler([](const KorvelMessage& m) {
        if (m.icon == MessageKind::Question)
            runBox(m.icon, m.text, m.caption, QMessageBox::Ok, QApplication::activeWindow());
        else
            ShowResultBox({m.icon, m.text, m.caption}, QApplication::activeWindow());
    });
    // A question of the older calls names its icon itself (it may be the information icon).
    SetQuestionHandler([](const KorvelMessage& m) {
        return runBox(m.icon, m.text, m.caption, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow()) ==
               QMessageBox::Yes;
    });
}
