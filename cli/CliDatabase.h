#pragma once

#include "AppFolders.h"

#include <QString>
#include <QStringList>

class TKorvelODBConnect;

// Finding the application folder and the database for a command:
//   --db FILE    a database file
//   --home DIR   the application folder, whose working database is used (OHMIX_HOME names it too)
// With neither, the data source "ohmix" is used when it is registered (the database the desktop
// program uses, sample data included), else the working database of the application folder the
// desktop program would use.
AppFolders CliFolders(const QStringList& args);
// True when the application folder is named by --home or OHMIX_HOME rather than found.
bool CliFolderNamed(const QStringList& args);

// Sets up an application folder as the desktop program's start-up does, without a window and
// without touching the data sources or the settings: the missing folders, then the three database
// files from the schema (missing ones made, the others brought up to date). A folder that has
// never been used gets everything. A folder that has been used (its sample or solar exposure
// database is there) does not get a new, empty working database in place of one that has gone:
// that is refused, so that nothing is imported into a database that is not the user's. False,
// with the reason in *error, when the working database cannot be used.
bool CliSetUpFolder(const AppFolders& folders, QString* error);

// Connects db to the command's database (see above), setting up a named or found folder first.
bool CliOpenDatabase(TKorvelODBConnect& db, const QStringList& args, QString* error);
// The database file the opened connection uses (for the copy taken before an import).
QString CliDatabaseFile(const TKorvelODBConnect& db);

// The value of an option "--name VALUE" or "--name=VALUE"; empty when absent.
QString CliOption(const QStringList& args, const QString& name);
bool CliFlag(const QStringList& args, const QString& name);
// The arguments that are neither options nor option values (options in `withValue` take one).
QStringList CliPositional(const QStringList& args, const QStringList& withValue);
