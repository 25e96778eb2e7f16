#pragma once

// Helpers of the framework's tests: captured message boxes and answered questions, a real SQLite
// database reached through the real driver manager, and a shown top-level window whose focus
// behaves as on a desktop.

#include "framework/KorvelMessages.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <vector>

// Records every message box; answers every question with `answer`.
class MessageLog {
public:
    explicit MessageLog(bool answer = false) : m_answer(answer) {
        m_previousMessage = SetMessageHandler([this](const KorvelMessage& m) { messages.push_back(m); });
        m_previousQuestion = SetQuestionHandler([this](const KorvelMessage& m) {
            questions.push_back(m);
            return m_answer;
        });
    }
    ~MessageLog() {
        SetMessageHandler(m_previousMessage);
        SetQuestionHandler(m_previousQuestion);
    }
    void answer(bool yes) { m_answer = yes; }
    bool any(const QString& caption) const {
        for (const KorvelMessage& m : messages)
            if (m.caption == caption)
                return true;
        return false;
    }
    std::vector<KorvelMessage> messages;
    std::vector<KorvelMessage> questions;

private:
    bool m_answer;
    MessageHandler m_previousMessage;
    QuestionHandler m_previousQuestion;
};

// Records what a connection component reports (it shows nothing itself).
class ReportLog {
public:
    explicit ReportLog(TKorvelODBConnect& db) {
        QObject::connect(&db, &TKorvelODBConnect::reported, &m_receiver,
                         [this](const TResult& r) { reports.push_back(r); });
    }
    std::vector<TResult> reports;

private:
    QObject m_receiver;
};

// A connection component on a new database file, with the given statements already run.
inline void OpenTestDatabase(TKorvelODBConnect& db, const QStringList& statements) {
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setConnectionString(
        TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("framework"))));
    db.setConnected(true);
    TOdbcSession session(db);
    for (const QString& sql : statements) {
        if (!session.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(session.lastError()));
    }
}

// Shows a window and makes it the active one, so that setFocus and key presses act as they do
// for a person.
inline bool ShowActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// A key pressed on whatever has the focus.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWidget* target = QApplication::focusWidget())
        QTest::keyClick(target, key, modifiers);
}

// Characters typed on whatever has the focus.
inline void TypeText(const QString& text) {
    for (QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        if (target)
            QTest::keyClicks(target, QString(c));
    }
}
