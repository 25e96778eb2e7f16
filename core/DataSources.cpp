#include "core/DataSources.h"

#include "core/Settings.h"
#include "framework/OdbcConfig.h"

#include <QFileInfo>

namespace DataSources {

namespace {
const QString kDataSourceList = QStringLiteral("ODBC Data Sources");
// Debian's libsqliteodbc registers the same library under this name.
const QString kDebianDriverName = QStringLiteral("SQLite3");
const QString kDriverLibraryFile = QStringLiteral("libsqlite3odbc.so");

// The library a driver registration names, as a full path; empty when the name is not registered.
QString registeredLibrary(const QString& driverName) {
    if (!OdbcConfig::InstalledDrivers().contains(driverName, Qt::CaseInsensitive))
        return QString();
    const QString registered = OdbcConfig::DriverValue(driverName, QStringLiteral("Driver"));
    const QString path = OdbcConfig::FindDriverLibrary(registered);
    return path.isEmpty() ? registered : path;
}

QString dataSourceFile() {
    return qEnvironmentVariableIsSet("ODBCINI") ? qEnvironmentVariable("ODBCINI")
                                                : QStringLiteral("~/.odbc.ini");
}
} // namespace

bool SqliteDriverInstalled() {
    return OdbcConfig::InstalledDrivers().contains(DriverName, Qt::CaseSensitive);
}

QString DriverPath() {
    return registeredLibrary(DriverName);
}

QString DriverLibrary() {
    for (const QString& name : {DriverName, kDebianDriverName}) {
        const QString path = registeredLibrary(name);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            return path;
    }
    return OdbcConfig::FindDriverLibrary(kDriverLibraryFile);
}

QString DriverInstallCommands() {
    // Before libsqliteodbc is installed its path is unknown; the driver manager finds the bare
    // file name in its driver folder, as Debian's own registration does.
    QString library = DriverLibrary();
    if (library.isEmpty())
        library = kDriverLibraryFile;
    return QStringLiteral("sudo apt-get install libsqliteodbc\r\n"
                          "printf '[%1]\\nDriver=%2\\n' | sudo odbcinst -i -d -r")
        .arg(DriverName, library);
}

QString Value(const QString& dataSource, const QString& valueName) {
    return OdbcConfig::Value(OdbcConfig::Scope::User, dataSource, valueName);
}

bool Exists(const QString& dataSource) {
    return OdbcConfig::Sections(OdbcConfig::Scope::User).contains(dataSource, Qt::CaseInsensitive);
}

bool SetValue(const QString& dataSource, const QString& valueName, const QString& text) {
    // An equal value is left alone, so a second start rewrites nothing.
    const QString current = Value(dataSource, valueName);
    if (!current.isEmpty() && current == text)
        return true;
    return OdbcConfig::WriteValue(OdbcConfig::Scope::User, dataSource, valueName, text);
}

TResult WriteDataSource(const QString& name, const QString& databaseFile, const QString& driver,
                        const QString& usingSample, const TSqlite& record) {
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("database"), databaseFile},
        {QStringLiteral("driver"), driver},
        {QStringLiteral("Description"), record.Description},
        {QStringLiteral("Timeout"), record.Timeout},
        {QStringLiteral("StepAPI"), record.StepAPI},
        {QStringLiteral("SyncPragma"), record.SyncPragma},
        {QStringLiteral("NoTXN"), record.NoTXN},
        {QStringLiteral("ShortNames"), record.ShortNames},
        {QStringLiteral("LongNames"), record.LongNames},
        {QStringLiteral("NoWCHAR"), record.NoWCHAR},
        {QStringLiteral("FKSupport"), record.FKSupport},
        {QStringLiteral("LoadExt"), record.LoadExt},
        {QStringLiteral("UsingSample"), usingSample},
    };
    bool ok = SetValue(kDataSourceList, name, driver);
    for (const auto& [valueName, text] : values)
        ok = SetValue(name, valueName, text) && ok;
    if (ok)
        return TResult::Done();
    return TResult::Warning(QStringLiteral("Ohmix could not write the ODBC data source \"%1\" into %2.\r\n"
                                           "Its databases cannot be opened until that file can be written.")
                                .arg(name, dataSourceFile()),
                            QStringLiteral("ODBC Data Source"));
}

bool UsingSample() {
    return Value(WorkingDataSource, QStringLiteral("UsingSample")) == QLatin1String("1");
}

TResult SwitchWorkingDatabase(const AppFolders& folders, bool toSample) {
    const bool ok = SetValue(WorkingDataSource, QStringLiteral("database"),
                             toSample ? folders.sampleDatabaseFile : folders.workingDatabaseFile) &&
                    SetValue(WorkingDataSource, QStringLiteral("UsingSample"),
                             toSample ? QStringLiteral("1") : QStringLiteral("0"));
    if (ok)
        return TResult::Done();
    return TResult::Warning(
        QStringLiteral("Ohmix could not switch the data source \"%1\" to the %2 database.")
            .arg(WorkingDataSource, toSample ? QStringLiteral("sample") : QStringLiteral("working")),
        QStringLiteral("Use Sample Data"));
}

Registration RegisterDataSources(const AppFolders& folders, const TSqlite& record) {
    Registration r;
    const QString driver = DriverPath();
    if (driver.isEmpty())
        return r;

    const QString solarFile = folders.solarExposureDatabaseFile;
    if (QFileInfo::exists(solarFile) && Value(SolarDataSource, QStringLiteral("database")) != solarFile) {
        const TResult solar =
            WriteDataSource(SolarDataSource, solarFile, driver, QStringLiteral("0"), record);
        if (solar.failed())
            r.failures.push_back(solar);
    }

    if (!QFileInfo::exists(folders.workingDatabaseFile) && !QFileInfo::exists(folders.sampleDatabaseFile))
        return r;
    // Once installed the entry is the user's (it may name the sample file); it is only made again
    // when it has gone.
    Settings settings;
    if (settings.Installed() && Exists(WorkingDataSource)) {
        r.working = true;
        return r;
    }
    const TResult working =
        WriteDataSource(WorkingDataSource, folders.workingDatabaseFile, driver, QStringLiteral("0"), record);
    if (working.failed()) {
        r.failures.push_back(working);
        return r;
    }
    r.working = settings.SetInstalled();
    return r;
}

} // namespace DataSources
