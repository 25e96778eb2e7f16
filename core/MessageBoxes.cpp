#include "core/MessageBoxes.h"

#include "framework/TKorvelODBConnect.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString boxText(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int runBox(MessageIcon icon, const QString& text, const QString& caption,
           QMessageBox::StandardButtons buttons, QWidget* parent) {
    QMessageBox box(boxIcon(icon), caption, boxText(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse); // commands and paths can be copied
    return box.exec();
}
} // namespace

bool ShowResultBox(const TResult& result, QWidget* parent) {
    if (!result.asks()) {
        runBox(result.icon(), result.text, result.caption, QMessageBox::Ok, parent);
        return true;
    }
    return runBox(result.icon(), result.text, result.caption, QMessageBox::Yes | QMessageBox::No, parent) ==
           QMessageBox::Yes;
}

void InstallMessageBoxHandlers() {
    SetMessageHandler([](const KorvelMessage& m) {
        runBox(m.icon, m.text, m.caption, QMessageBox::Ok, QApplication::activeWindow());
    });
    SetQuestionHandler([](const KorvelMessage& m) {
        return runBox(m.icon, m.text, m.caption, QMessageBox::Yes | QMessageBox::No,
                      QApplication::activeWindow()) == QMessageBox::Yes;
    });
}

void ShowConnectionReports(TKorvelODBConnect& db, QObject* window) {
    QObject::connect(&db, &TKorvelODBConnect::reported, window,
                     [](const TResult& report) { ShowResult(report); });
}
