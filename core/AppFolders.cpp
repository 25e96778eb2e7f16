#include "core/AppFolders.h"

#include "core/Backups.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool isWritableFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

#ifndef OHMIX_DATA_FROM_BIN
#define OHMIX_DATA_FROM_BIN "../share/ohmix"
#endif

// A help folder is one that holds the index page.
bool holdsHelpPages(const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("index.htm"));
}
} // namespace

AppFolders AppFolders::ForApplicationFolder(const QString& folder) {
    AppFolders f;
    f.exeFolder = withSlash(QDir::cleanPath(folder));
    f.printingFolder = f.exeFolder + QStringLiteral("printing/");
    f.databaseFolder = f.exeFolder + QStringLiteral("database/");
    f.backupsFolder = f.exeFolder + QStringLiteral("backups/");
    f.meterDataFolder = f.exeFolder + QStringLiteral("meter_data/");
    f.weatherDataFolder = f.exeFolder + QStringLiteral("weather_data/");
    f.driverSetupFolder = f.exeFolder + QStringLiteral("ODBC Driver/");
    f.excelImportFolder = f.exeFolder + QStringLiteral("meter_data/Excel to Import");
    f.csvExportFolder = f.exeFolder + QStringLiteral("meter_data/CSV_Exported");
    f.sqlOutputFolder = f.exeFolder + QStringLiteral("sql_out/");
    f.helpFolder = f.exeFolder + QStringLiteral("help/");
    f.workingDatabaseFile = f.databaseFolder + kMeterReadingsFile;
    f.sampleDatabaseFile = f.databaseFolder + kSampleDatabaseFile;
    f.solarExposureDatabaseFile = f.databaseFolder + kSolarExposureFile;
    return f;
}

QString AppFolders::StripBuildFolder(const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'));
    parts.removeIf([](const QString& part) {
        return part == QLatin1String("Debug") || part == QLatin1String("Release");
    });
    return parts.join(QLatin1Char('/'));
}

QString AppFolders::ResolveApplicationFolder(const QString& homeOption, const QString& homeEnvironment,
                                             const QString& executableFolder, const QString& dataHome) {
    if (!homeOption.isEmpty())
        return withSlash(QDir::cleanPath(homeOption));
    if (!homeEnvironment.isEmpty())
        return withSlash(QDir::cleanPath(homeEnvironment));
    const QString exeFolder = StripBuildFolder(QDir::cleanPath(executableFolder));
    // An installed program keeps no data beside itself, even where it could (a prefix the user
    // owns, or a run as root).
    if (!exeFolder.isEmpty() && isWritableFolder(exeFolder) &&
        InstalledDataFolder(executableFolder).isEmpty())
        return withSlash(exeFolder);
    return withSlash(QDir::cleanPath(dataHome)) + QStringLiteral("Kilowise/");
}

QString AppFolders::ApplicationFolderFor(const QString& homeOption) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return ResolveApplicationFolder(homeOption, qEnvironmentVariable("OHMIX_HOME"),
                                    QCoreApplication::applicationDirPath(), dataHome);
}

QString AppFolders::InstalledDataFolder(const QString& executableFolder) {
    if (executableFolder.isEmpty())
        return QString();
    const QString folder =
        withSlash(QDir::cleanPath(withSlash(executableFolder) + QStringLiteral(OHMIX_DATA_FROM_BIN)));
    return holdsHelpPages(folder + QStringLiteral("help/")) ? folder : QString();
}

QString AppFolders::LocateHelpFolder(const QString& applicationFolder, const QString& executableFolder) {
    const QString own = withSlash(QDir::cleanPath(applicationFolder)) + QStringLiteral("help/");
    QStringList candidates{own};
    if (!executableFolder.isEmpty())
        candidates << withSlash(QDir::cleanPath(executableFolder)) + QStringLiteral("help/");
    const QString installed = InstalledDataFolder(executableFolder);
    if (!installed.isEmpty())
        candidates << installed + QStringLiteral("help/");
    const QString shared = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation, QStringLiteral("ohmix/help"), QStandardPaths::LocateDirectory);
    if (!shared.isEmpty())
        candidates << withSlash(shared);
    for (const QString& folder : candidates)
        if (holdsHelpPages(folder))
            return folder;
    return own;
}

AppFolders AppFolders::ForThisProgram(const QString& applicationFolder) {
    AppFolders f = ForApplicationFolder(applicationFolder);
    f.helpFolder = LocateHelpFolder(f.exeFolder, QCoreApplication::applicationDirPath());
    return f;
}

QString AppFolders::ResolveApplicationFolder(const QStringList& arguments) {
    QString homeOption;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size())
            homeOption = arguments.at(++i);
        else if (a.startsWith(QLatin1String("--home=")))
            homeOption = a.mid(7);
    }
    return ApplicationFolderFor(homeOption);
}

QStringList AppFolders::FoldersToCreate() const {
    return {excelImportFolder,
            csvExportFolder,
            databaseFolder,
            backupsFolder,
            meterDataFolder,
            weatherDataFolder,
            printingFolder + QStringLiteral("reports"),
            sqlOutputFolder};
}

QStringList AppFolders::EnsureFolders() const {
    QStringList failed;
    for (const QString& folder : FoldersToCreate()) {
        if (!QDir().mkpath(folder))
            failed << folder;
    }
    return failed;
}

QString AppFolders::FoldersNotMadeText(const QStringList& failed) const {
    return QStringLiteral(
               "Ohmix could not create these folders in its application folder %1:\r\n\r\n%2\r\n\r\n"
               "Files that belong there cannot be saved. Start Ohmix with --home and a folder "
               "you may write to, or set OHMIX_HOME.")
        .arg(exeFolder, failed.join(QStringLiteral("\r\n")));
}

TResult AppFolders::CheckDatabasePaths() const {
    const QString longest = Backups::LongestCopyPath(*this);
    const QString problem = SqlitePathProblem(longest);
    if (problem.isEmpty())
        return TResult::Done();
    return TResult::Error(
        QStringLiteral("The application folder %1 cannot be used: the SQLite ODBC driver cannot open the "
                       "databases Ohmix keeps there. Below it, for example \"%2\", %3\r\n\r\nNothing "
                       "was made there. Start Ohmix with --home and another folder, or set OHMIX_HOME.")
            .arg(exeFolder, longest.mid(exeFolder.size()), problem),
        QStringLiteral("Application Folder"));
}
