#pragma once

// Helpers of the import window tests: a database made with the real schema behind a connection
// like the main window's, an application folder with its folders, and the handling of modal
// windows (file dialogs, the import window opened by the conversion dialog) while they show.

#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/TfrmImport.h"
#include "tests/support/ShellTestSupport.h"
#include "tests/support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ImportWindowsTest {

using ShellTest::MessageLog;

// Runs action on the next modal window of type W once it shows (again while it stays open, since
// a file dialog takes a chosen file only once it has read its folder). Stops after timeoutMs.
template <class W> class WhenModalShows {
public:
    explicit WhenModalShows(std::function<void(W*)> action, int timeoutMs = 20000)
        : m_action(std::move(action)) {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { tick(); });
        m_timer.start();
        m_deadline.start();
        m_timeoutMs = timeoutMs;
    }
    bool seen() const { return m_seen; }

private:
    void tick() {
        if (!m_seen) {
            m_window = qobject_cast<W*>(QApplication::activeModalWidget());
            m_seen = !m_window.isNull();
        }
        if (m_seen && !m_window.isNull() && m_window->isVisible()) {
            m_action(m_window.data());
        } else if (m_seen || m_deadline.elapsed() > m_timeoutMs) {
            m_timer.stop();
        }
    }

    std::function<void(W*)> m_action;
    QTimer m_timer;
    QElapsedTimer m_deadline;
    int m_timeoutMs = 0;
    QPointer<W> m_window;
    bool m_seen = false;
};

// Types the file's name into a file dialog, as a user would, and presses its button.
inline void chooseFile(QFileDialog* dialog, const QString& path) {
    dialog->setDirectory(QFileInfo(path).absolutePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) { // not the widget dialog: give up rather than wait forever
        dialog->reject();
        return;
    }
    name->setText(QFileInfo(path).fileName());
    QMetaObject::invokeMethod(dialog, "accept");
}

// An application folder with its folders, and a meter readings database reached the way the main
// window reaches its own (a connection component handed to the windows).
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folders = AppFolders::ForApplicationFolder(ShellTest::newAppFolder());
        ASSERT_TRUE(folders.EnsureFolders().isEmpty());
        databaseFile = TestHome::newDatabaseFile(QStringLiteral("importui"));
        mainDb.setDSNLessConnection(true);
        mainDb.setDatabaseType(dbTypes::sqlite);
        mainDb.setDatabaseName(databaseFile);
        mainDb.setConnected(true);
        TOdbcSession s(mainDb);
        ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();
        context.folders = folders;
        context.db = &mainDb;
        context.dualRateMeter = &dualRateMeter;
    }

    int count(const QString& sql) { return mainDb.GetIntValue(sql); }
    bool exec(const QString& sql) { return mainDb.ExecDirect(sql, true); }
    QStringList backups() const { return QDir(folders.backupsFolder).entryList(QDir::Files); }

    AppFolders folders;
    QString databaseFile;
    TKorvelODBConnect mainDb;
    bool dualRateMeter = false;
    ImportContext context;
    MessageLog log;
};

} // namespace ImportWindowsTest
