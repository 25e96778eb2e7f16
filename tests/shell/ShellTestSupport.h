#pragma once

#include "KorvelMessages.h"
#include "TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <vector>

// Helpers shared by the shell's test programs.
namespace ShellTest {

inline QString settingsFile() { return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise")).fileName(); }

inline QString driverListFolder() { return TestHome::root() + QStringLiteral("/odbcsys"); }

// A clean machine: no program settings, no user data sources, the SQLite driver registered.
inline void resetStores() {
    QSettings s(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    s.clear();
    s.sync();
    QFile ini(TestHome::odbcIniPath());
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qputenv("ODBCSYSINI", QFile::encodeName(driverListFolder()));
}

// Points the driver list at one that does not name "SQLite3 ODBC Driver" (only the name the
// distribution registers the same library under). Returns the list file.
inline QString useDriverListWithoutSqliteDriver() {
    const QString folder = TestHome::root() + QStringLiteral("/odbcsys-nodriver");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/odbcinst.ini"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n").arg(TestHome::driverPath()).toUtf8());
    f.close();
    qputenv("ODBCSYSINI", QFile::encodeName(folder));
    return f.fileName();
}

// Registers the driver into the list that useDriverListWithoutSqliteDriver() made current.
inline void registerSqliteDriverInCurrentList() {
    QFile f(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini"));
    f.open(QIODevice::Append);
    f.write(QStringLiteral("\n[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%1\n")
                .arg(TestHome::driverPath())
                .toUtf8());
}

// A fresh application folder below the test home.
inline QString newAppFolder() {
    static int n = 0;
    const QString folder = TestHome::root() + QStringLiteral("/apps/app%1").arg(++n);
    QDir().mkpath(folder);
    return folder;
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ages a file's modification time, so a later write shows as a newer time.
inline void ageFile(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime);
}
inline QDateTime modified(const QString& path) { return QFileInfo(path).lastModified(); }

// Records the messages shown and answers questions from a script (No when it runs out).
class MessageLog {
public:
    MessageLog() {
        m_previousMessage = SetMessageHandler([this](const KorvelMessage& m) {
            messages.push_back(m);
            if (onMessage)
                onMessage(m);
        });
        m_previousQuestion = SetQuestionHandler([this](const KorvelMessage& m) {
            questions.push_back(m);
            if (answers.empty())
                return false;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~MessageLog() {
        SetMessageHandler(m_previousMessage);
        SetQuestionHandler(m_previousQuestion);
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    std::vector<KorvelMessage> messages;
    std::vector<KorvelMessage> questions;
    std::deque<bool> answers;
    std::function<void(const KorvelMessage&)> onMessage;

private:
    MessageHandler m_previousMessage;
    QuestionHandler m_previousQuestion;
};

}  // namespace ShellTest
