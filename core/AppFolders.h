#pragma once

#include "framework/KorvelMessages.h"

#include <QString>
#include <QStringList>

// The application folder and the folders and database files below it. Folder texts end with "/"
// except the two meter data subfolders, which the conversion takes without one.
struct AppFolders {
    QString exeFolder;
    QString printingFolder; // report templates
    QString databaseFolder;
    QString backupsFolder;
    QString meterDataFolder;
    QString weatherDataFolder;
    QString driverSetupFolder; // "ODBC Driver/"
    QString excelImportFolder; // "meter_data/Excel to Import"
    QString csvExportFolder;   // "meter_data/CSV_Exported"
    QString sqlOutputFolder;
    QString helpFolder;
    QString workingDatabaseFile;
    QString sampleDatabaseFile;
    QString solarExposureDatabaseFile;

    // All paths below the given application folder.
    static AppFolders ForApplicationFolder(const QString& folder);

    // Drops every "Debug" and "Release" part of a path, so that a program run from a build
    // output folder finds the same folders as an installed copy.
    static QString StripBuildFolder(const QString& path);

    // The application folder: the --home option, else OHMIX_HOME, else the executable's folder
    // (without build parts) when it is writable and not that of an installed program, else
    // <data home>/Kilowise.
    static QString ResolveApplicationFolder(const QString& homeOption, const QString& homeEnvironment,
                                            const QString& executableFolder, const QString& dataHome);
    // The same from this process: --home DIR / --home=DIR in the arguments, the environment,
    // the executable's folder and $XDG_DATA_HOME (or ~/.local/share).
    static QString ResolveApplicationFolder(const QStringList& arguments);
    // The same with the --home option already read (empty when not given).
    static QString ApplicationFolderFor(const QString& homeOption);

    // The folder an installed program keeps its shared files in (help pages, schema, sample data,
    // icon): "<bin>/../share/ohmix" as the install lays it out; empty when the executable's folder
    // is not that of an installed program (a build tree, a portable copy).
    static QString InstalledDataFolder(const QString& executableFolder);
    // The help folder (ends with "/"): the application folder's "help/" when it holds the pages,
    // else the one beside the executable (a build tree), else the installed program's, else one
    // found in the XDG data folders ("ohmix/help"); the application folder's when none holds them.
    static QString LocateHelpFolder(const QString& applicationFolder, const QString& executableFolder);
    // The folders of this program below the given application folder, with the help folder
    // located from the running executable.
    static AppFolders ForThisProgram(const QString& applicationFolder);

    // The folders created at start-up, parents first.
    QStringList FoldersToCreate() const;
    // Creates the missing ones (with their parents); returns the folders that could not be made.
    QStringList EnsureFolders() const;
    // The warning about folders EnsureFolders could not make (lines end with "\r\n").
    QString FoldersNotMadeText(const QStringList& failed) const;

    // Whether the SQLite driver can open every database file the program keeps below the folder:
    // an error that names the folder when the longest of their paths (a copy of the working
    // database kept before a restore, while it is written) cannot reach the driver whole. Checked
    // before anything is made in the folder.
    TResult CheckDatabasePaths() const;
};
