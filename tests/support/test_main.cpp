#include "tests/support/TestHome.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A test never waits for a person. A test that expects a modal window answers it within
// milliseconds; any modal window still open after this long was not expected: the running test
// fails, naming the window, and the window is closed so that the program goes on.
constexpr int kUnexpectedModalMs = 5000;

QString describe(QWidget* window) {
    QString text = QStringLiteral("%1 \"%2\"")
                       .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
    if (auto* box = qobject_cast<QMessageBox*>(window))
        text += QStringLiteral(": ") + box->text();
    return text;
}

void closeModal(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

void watchModalWindows(QApplication& app) {
    auto* timer = new QTimer(&app);
    auto* shown = new QPointer<QWidget>;
    auto* since = new QElapsedTimer;
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [shown, since]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != shown->data()) {
            *shown = modal;
            since->start();
            return;
        }
        if (modal && since->elapsed() > kUnexpectedModalMs) {
            ADD_FAILURE() << "An unexpected modal window stayed open: " << describe(modal).toStdString();
            closeModal(modal);
            *shown = nullptr;
        }
    });
    timer->start();
}

} // namespace

// One main for every test program: a private home first, then the (offscreen) application
// object that widget tests need, then the tests.
int main(int argc, char** argv) {
    TestHome::setUp();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    watchModalWindows(app);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TestHome::tearDown();
    return rc;
}
