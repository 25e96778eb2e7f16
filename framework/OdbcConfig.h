#pragma once

#include <QString>
#include <QStringList>

// Access to unixODBC's configuration files: the driver list (odbcinst.ini, machine-wide, or
// $ODBCSYSINI/odbcinst.ini) and the current user's data sources (ODBCINI or ~/.odbc.ini).
namespace OdbcConfig {

// The data source file of the current user (ODBCINI / ~/.odbc.ini) or of the machine (odbc.ini).
enum class Scope { User, System };

QStringList InstalledDrivers();
QString DriverValue(const QString& driver, const QString& key);
// A driver library as a full path: a path is kept as it is; a bare file name (as Debian's own
// registrations write them) is looked up in the folders the driver manager and Debian keep ODBC
// drivers in (/usr/lib/<arch>/odbc, /usr/lib/odbc, /usr/lib64, /usr/lib, and under /usr/local).
// Empty when a bare name is found in none of them.
QString FindDriverLibrary(const QString& library);
bool WriteDriverValue(const QString& driver, const QString& key, const QString& value);

// Every section of a data source file, the special ones included.
QStringList Sections(Scope scope);
QString Value(Scope scope, const QString& section, const QString& key);
bool WriteValue(Scope scope, const QString& section, const QString& key, const QString& value);

// Section names of the user's data source file (the data sources), sorted by name; the
// "ODBC Data Sources" list section and the "ODBC" options section are left out.
QStringList UserDataSources();
// A value of a user data source section; value names are matched without regard to letter case.
QString UserValue(const QString& section, const QString& key);
QStringList UserKeys(const QString& section);
bool WriteUserValue(const QString& section, const QString& key, const QString& value);

} // namespace OdbcConfig
