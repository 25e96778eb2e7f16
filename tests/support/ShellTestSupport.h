#pragma once

#include "framework/KorvelMessages.h"
#include "tests/support/TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <odbcinst.h>

#include <deque>
#include <functional>
#include <vector>

// Helpers shared by the test programs that touch the settings and ODBC stores or record messages.
namespace ShellTest {

inline QString settingsFile() {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise")).fileName();
}

// The driver manager keeps what it read from its files for a while, so the stores are changed
// through its own calls (which drop what it kept), never by editing the files behind its back.
inline void writeIni(const char* file, const QString& section, const char* key, const QString& value) {
    const QByteArray s = section.toUtf8(), v = value.toUtf8();
    SQLWritePrivateProfileString(s.constData(), key, key ? v.constData() : nullptr, file);
}

inline void removeUserDataSources() {
    UWORD previous = ODBC_BOTH_DSN;
    SQLGetConfigMode(&previous);
    SQLSetConfigMode(ODBC_USER_DSN);
    std::vector<char> buf(65536, '\0');
    const int n = SQLGetPrivateProfileString(nullptr, nullptr, "", buf.data(), int(buf.size()), "odbc.ini");
    QStringList sections;
    for (int start = 0, i = 0; n > 0 && i <= n; ++i) {
        if (buf[size_t(i)] != '\0')
            continue;
        if (i == start)
            break;
        sections << QString::fromUtf8(buf.data() + start, i - start);
        start = i + 1;
    }
    for (const QString& section : sections)
        writeIni("odbc.ini", section, nullptr, QString());
    SQLSetConfigMode(previous);
}

// Registers "SQLite3 ODBC Driver" (the test home's driver list starts with it).
inline void registerSqliteDriver() {
    const QString name = QStringLiteral("SQLite3 ODBC Driver");
    writeIni("odbcinst.ini", name, "Description", name);
    writeIni("odbcinst.ini", name, "Driver", TestHome::driverPath());
    writeIni("odbcinst.ini", name, "Setup", TestHome::driverPath());
}

// Leaves the same library registered only under the name the distribution gives it.
inline void unregisterSqliteDriver() {
    writeIni("odbcinst.ini", QStringLiteral("SQLite3 ODBC Driver"), nullptr, QString());
    writeIni("odbcinst.ini", QStringLiteral("SQLite3"), "Driver", TestHome::driverPath());
}

// A clean machine: no program settings, no user data sources, the SQLite driver registered.
inline void resetStores() {
    QSettings s(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    s.clear();
    s.sync();
    removeUserDataSources();
    registerSqliteDriver();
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
inline QDateTime modified(const QString& path) {
    return QFileInfo(path).lastModified();
}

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

} // namespace ShellTest
