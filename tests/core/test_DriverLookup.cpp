// The SQLite ODBC driver's library is found at run time from the driver registrations, which may
// name it by its bare file name as Debian's own do. A data source is written with the full path:
// one that names the bare file does not connect.
//
// A program of its own, with the cases in this order: the driver manager keeps every value it has
// read for the rest of the process (rewriting the file does not drop it), so each registration's
// "Driver" value is read here only once, after it was written.
#include "core/DataSources.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ShellTest;

namespace {

TEST(DriverLookup, TheLibraryIsFoundFromTheRegistrationsAtRunTime) {
    const QString library = TestHome::driverPath();
    ASSERT_TRUE(QFileInfo(library).isAbsolute()) << library.toStdString();
    const QString bare = QFileInfo(library).fileName();
    const QString ours = QStringLiteral("SQLite3 ODBC Driver");
    const QString debians = QStringLiteral("SQLite3");
    auto expectLibraryFound = [&library] {
        EXPECT_EQ(DataSources::DriverLibrary(), library)
            << "the library is there whatever the registrations say";
        EXPECT_TRUE(DataSources::DriverInstallCommands().contains(QStringLiteral("Driver=") + library))
            << DataSources::DriverInstallCommands().toStdString();
    };

    // Ours, by the bare name: the data source gets the full path and connects.
    writeIni("odbcinst.ini", ours, nullptr, QString());
    writeIni("odbcinst.ini", ours, "Driver", bare);
    EXPECT_EQ(DataSources::DriverPath(), library);
    expectLibraryFound();
    const QString dbFile = TestHome::newDatabaseFile(QStringLiteral("bare-driver"));
    ASSERT_TRUE(DataSources::WriteDataSource(QStringLiteral("bareDriver"), dbFile, DataSources::DriverPath(),
                                             QStringLiteral("0"), DataSources::TSqlite())
                    .ok());
    TOdbcSession session;
    ASSERT_TRUE(session.open(QStringLiteral("DSN=bareDriver;"))) << session.lastError().toStdString();
    EXPECT_TRUE(session.exec(QStringLiteral("CREATE TABLE t(x INTEGER)")));
    session.close();

    // Only Debian's, by the bare name: ours is not registered, the library is still found.
    writeIni("odbcinst.ini", ours, nullptr, QString());
    writeIni("odbcinst.ini", debians, "Driver", bare);
    EXPECT_FALSE(DataSources::SqliteDriverInstalled());
    EXPECT_EQ(DataSources::DriverPath(), QString());
    expectLibraryFound();

    // None: the usual driver folders.
    writeIni("odbcinst.ini", debians, nullptr, QString());
    EXPECT_EQ(DataSources::DriverPath(), QString());
    expectLibraryFound();
}

} // namespace
