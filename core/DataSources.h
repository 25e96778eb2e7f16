#pragma once

#include "core/AppFolders.h"
#include "framework/KorvelMessages.h"

#include <QString>

#include <vector>

// The ODBC side of the start-up: the SQLite driver's registration and the two data sources that
// name the database files, "ohmix" (the working or the sample database) and "solarExposure", kept
// in unixODBC's user data sources (ODBCINI or ~/.odbc.ini) through OdbcConfig.
namespace DataSources {

inline const QString DriverName = QStringLiteral("SQLite3 ODBC Driver");
inline const QString WorkingDataSource = QStringLiteral("ohmix");
inline const QString SolarDataSource = QStringLiteral("solarExposure");

// The data source settings record: the values every data source of the program is written with.
struct TSqlite {
    QString database;
    QString Description;
    QString Driver;
    QString FKSupport = QStringLiteral("0");
    QString LoadExt;
    QString LongNames = QStringLiteral("0");
    QString reserved = QStringLiteral("0");
    QString NoTXN = QStringLiteral("1");
    QString NoWCHAR = QStringLiteral("0");
    QString ShortNames = QStringLiteral("0");
    QString StepAPI = QStringLiteral("0");
    QString SyncPragma = QStringLiteral("FULL");
    QString Timeout = QStringLiteral("1500");
    QString sampleDatabase;
    QString solarExposureDatabase;
};

// Whether the driver list names "SQLite3 ODBC Driver" exactly (letter case included).
bool SqliteDriverInstalled();
// The library the registration of "SQLite3 ODBC Driver" names, as a full path (a bare file name is
// looked up in the usual driver folders); empty when the driver is not registered.
QString DriverPath();
// The SQLite ODBC driver's library on this machine, found at run time: the one the registration
// above names, else the one Debian's own registration "SQLite3" names, else libsqlite3odbc.so in
// the usual driver folders. Empty when the driver is not installed.
QString DriverLibrary();
// The terminal commands that install and register the SQLite ODBC driver.
QString DriverInstallCommands();

// A value of a user data source, empty when the data source or the value is missing.
QString Value(const QString& dataSource, const QString& valueName);
// Whether the user data sources hold one of this name (letter case not told apart).
bool Exists(const QString& dataSource);
// Writes one value, leaving an equal value alone; false when the file could not be written.
bool SetValue(const QString& dataSource, const QString& valueName, const QString& text);

// Writes a data source's thirteen values and its line in "ODBC Data Sources". A warning names the
// data source and the file when something could not be written.
TResult WriteDataSource(const QString& name, const QString& databaseFile, const QString& driver,
                        const QString& usingSample, const TSqlite& record);

// Whether "ohmix" names the sample database ("UsingSample" reads "1").
bool UsingSample();
// Points "ohmix" at the sample or the working database file of the folders; a warning when the
// entry could not be written.
TResult SwitchWorkingDatabase(const AppFolders& folders, bool toSample);

struct Registration {
    bool working = false;          // "ohmix" is registered (now, or by an earlier start)
    std::vector<TResult> failures; // a warning for each data source that could not be written
};

// Registers "solarExposure" when its database file exists and the entry names another file, and
// "ohmix" (with the working database) unless it was registered before and is still there; the
// setting "installed" is written once "ohmix" is. Without the driver nothing is written: entries
// that name no library would, marked installed, never be mended.
Registration RegisterDataSources(const AppFolders& folders, const TSqlite& record);

} // namespace DataSources
