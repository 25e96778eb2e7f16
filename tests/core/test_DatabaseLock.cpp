// The lock that keeps two programs from replacing or rewriting one database at once.
#include "core/DatabaseLock.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString newDatabaseFolder(const QString& name) {
    const QString folder = TestHome::root() + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    return folder;
}

// A program that is writing its lock file, or one whose lock file was damaged while it runs, still
// holds the file: the lock is told as possibly left over, but clearing it is refused.
TEST(DatabaseLockTest, ALockFileThatARunningProgramHoldsIsNotCleared) {
    const QString working = newDatabaseFolder(QStringLiteral("held")) + QStringLiteral("/MeterReadings.mrdb");
    DatabaseLock held(working);
    ASSERT_TRUE(held.tryLock());
    EXPECT_EQ(DatabaseLock::Inspect(working).state, DatabaseLock::Holder::State::Running);
    EXPECT_TRUE(DatabaseLock::ClearLeftOver(working).failed());
    ASSERT_TRUE(QFile::resize(held.lockFileName(), 0)); // what it says is gone
    EXPECT_EQ(DatabaseLock::Inspect(working).state, DatabaseLock::Holder::State::Unknown);
    EXPECT_TRUE(DatabaseLock::ClearQuestion(working).asks());
    const TResult cleared = DatabaseLock::ClearLeftOver(working);
    EXPECT_TRUE(cleared.failed());
    EXPECT_TRUE(cleared.text.contains(QLatin1String("a program that runs holds it")))
        << cleared.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(held.lockFileName()));
    DatabaseLock second(working);
    EXPECT_FALSE(second.tryLock());
    EXPECT_TRUE(second.busyText().contains(held.lockFileName())) << second.busyText().toStdString();
}

// The lock belongs to the database file, not to the name it is reached by.
TEST(DatabaseLockTest, ADatabaseReachedThroughALinkHasTheLockOfTheFileItNames) {
    const QString folder = newDatabaseFolder(QStringLiteral("linked"));
    const QString working = folder + QStringLiteral("/MeterReadings.mrdb");
    QFile(working).open(QIODevice::WriteOnly);
    const QString link = newDatabaseFolder(QStringLiteral("elsewhere")) + QStringLiteral("/link.mrdb");
    ASSERT_TRUE(QFile::link(working, link));
    EXPECT_EQ(DatabaseLock::LockFileOf(link), folder + QStringLiteral("/Ohmix.lock"));
    DatabaseLock held(working);
    ASSERT_TRUE(held.tryLock());
    DatabaseLock throughLink(link);
    EXPECT_FALSE(throughLink.tryLock());
    EXPECT_TRUE(throughLink.busyText().contains(QLatin1String("busy")))
        << throughLink.busyText().toStdString();
}

} // namespace
