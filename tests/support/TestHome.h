#pragma once

#include <QString>

// A private home for one test program. Before the first test runs, HOME, the XDG folders,
// the application folder (OHMIX_HOME) and the ODBC configuration (ODBCINI, ODBCSYSINI) are
// pointed into one temporary folder, so no test ever reads or writes the real user's files.
// The driver list names "SQLite3 ODBC Driver" and points at the installed SQLite ODBC driver.
namespace TestHome {

void setUp();    // called once by the test main, before anything touches settings or ODBC
void tearDown(); // removes the temporary folder

QString root();        // the temporary home folder
QString appFolder();   // the application folder (OHMIX_HOME)
QString odbcIniPath(); // the user data source file (ODBCINI)
QString driverPath();  // the SQLite ODBC driver library

// A fresh path for a database file that does not exist yet (unique per call).
QString newDatabasePath(const QString& stem = QStringLiteral("test"));
// A new, empty database file at such a path (an empty file opens as a new database; the program's
// connections never make a missing one).
QString newDatabaseFile(const QString& stem = QStringLiteral("test"));
// A connection string for the SQLite ODBC driver on that file. Unlike the program's connections,
// it lets the driver make the file when it is missing: tests make their databases this way.
QString sqliteConnectionString(const QString& databasePath);
// Registers a user data source for the SQLite driver on the given file.
void registerDataSource(const QString& name, const QString& databasePath);

QString testData(const QString& relative);      // tests/data/<relative>
QString publishedData(const QString& relative); // published example files, tests/data/published/<relative>

} // namespace TestHome

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
