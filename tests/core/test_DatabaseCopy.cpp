#include "core/DatabaseCopy.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

qint64 countRows(const QString& file) {
    TOdbcSession s;
    if (!s.open(TestHome::sqliteConnectionString(file)))
        return -1;
    return s.value(QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong();
}

TEST(DatabaseCopyTest, CopyHoldsWhatWasCommittedEvenDuringAnOpenTransaction) {
    const QString source = TestHome::newDatabasePath(QStringLiteral("copy-source"));
    TOdbcSession writer;
    ASSERT_TRUE(writer.open(TestHome::sqliteConnectionString(source)));
    ASSERT_TRUE(writer.exec(QStringLiteral("CREATE TABLE t(a INTEGER)")));
    ASSERT_TRUE(writer.exec(QStringLiteral("INSERT INTO t VALUES(1), (2)")));
    ASSERT_TRUE(writer.begin());
    ASSERT_TRUE(writer.exec(QStringLiteral("INSERT INTO t VALUES(3)"))); // not committed

    const QString target =
        DatabaseCopy::NextDatedName(TestHome::root() + QStringLiteral("/Bakups"), QDate(2024, 3, 9));
    EXPECT_TRUE(target.endsWith(QLatin1String("/Bakups/2024_03_09_0.mrdb")));
    const TResult copied = DatabaseCopy::CopyDatabase(source, target);
    ASSERT_TRUE(copied.ok()) << copied.text.toStdString();
    EXPECT_EQ(countRows(target), 2);
    EXPECT_TRUE(DatabaseCopy::NextDatedName(TestHome::root() + QStringLiteral("/Bakups"), QDate(2024, 3, 9))
                    .endsWith(QLatin1String("2024_03_09_1.mrdb")));
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(countRows(source), 3);
}

TEST(DatabaseCopyTest, FailuresAreReportedAndLeaveNothing) {
    TResult copied = DatabaseCopy::CopyDatabase(TestHome::root() + QStringLiteral("/missing.mrdb"),
                                                TestHome::root() + QStringLiteral("/out.mrdb"));
    EXPECT_TRUE(copied.failed());
    QString error = copied.text;
    EXPECT_TRUE(error.contains(QLatin1String("missing.mrdb")));

    const QString notDb = TestHome::root() + QStringLiteral("/notes.mrdb");
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QString target = TestHome::root() + QStringLiteral("/copy-of-notes.mrdb");
    copied = DatabaseCopy::CopyDatabase(notDb, target);
    EXPECT_TRUE(copied.failed());
    error = copied.text;
    EXPECT_TRUE(error.contains(QLatin1String("notes.mrdb"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // An existing file is never overwritten.
    const QString source = TestHome::newDatabasePath(QStringLiteral("copy-exists"));
    ASSERT_GE(countRows(source), -1); // opening creates the file
    ASSERT_TRUE(QFileInfo::exists(source));
    const QByteArray before = [&] {
        QFile in(notDb);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    copied = DatabaseCopy::CopyDatabase(source, notDb);
    EXPECT_TRUE(copied.failed());
    error = copied.text;
    EXPECT_TRUE(error.contains(QLatin1String("exists already")));
    QFile after(notDb);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // A ";" in the path would reach the driver cut short: it would copy (or make) another file.
    const QString cutShort = TestHome::root() + QStringLiteral("/cut");
    const QString withSemicolon = cutShort + QStringLiteral(";copy.mrdb");
    ASSERT_TRUE(QFile::copy(source, withSemicolon));
    copied = DatabaseCopy::CopyDatabase(withSemicolon, target);
    EXPECT_TRUE(copied.failed());
    error = copied.text;
    EXPECT_TRUE(error.contains(QLatin1String("\";\""))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(cutShort));
}

} // namespace
