#pragma once

#include "core/AppFolders.h"
#include "framework/KorvelMessages.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

class TKorvelODBConnect;
class TOdbcSession;

// Finding the application folder and the database for a command:
//   --db FILE    a database file
//   --home DIR   the application folder, whose working database is used (OHMIX_HOME names it too)
// With neither, the data source "ohmix" is used when it is registered (the database the desktop
// program uses, sample data included), else the working database of the application folder the
// desktop program would use.
QCommandLineOption CliDbOption();   // --db FILE
QCommandLineOption CliHomeOption(); // --home DIR

// The --db and --home values a command was given (empty when not given, or not options of it).
struct CliDatabaseChoice {
    QString dbFile;
    QString home;
    static CliDatabaseChoice Of(const QCommandLineParser& args);
};

// The application folder (--home, else OHMIX_HOME, else the desktop program's) and its folders.
AppFolders CliFolders(const QString& home);
// True when the application folder is named by --home or OHMIX_HOME rather than found.
bool CliFolderNamed(const QString& home);

// Sets up an application folder as the desktop program's start-up does, without a window and
// without touching the data sources or the settings: the missing folders, then the three database
// files from the schema (missing ones made, the others brought up to date). A folder that has
// never been used gets everything. A folder that has been used (its sample or solar exposure
// database is there) does not get a new, empty working database in place of one that has gone:
// that is refused, so that nothing is imported into a database that is not the user's. A folder
// whose database paths the driver cannot take whole is refused before anything is made in it. An
// error that says why when the working database cannot be used.
TResult CliSetUpFolder(const AppFolders& folders);

// Connects db to the command's database (see above), setting up a named or found folder first. An
// error that says why when it cannot. A warning of a number of copies kept that is not readable
// is printed on stderr on the way.
TResult CliOpenDatabase(TKorvelODBConnect& db, const CliDatabaseChoice& choice);
// The database file the command's arguments name, found as CliOpenDatabase finds it, with nothing
// set up or made; empty when the data source names none.
QString CliChosenDatabaseFile(const CliDatabaseChoice& choice);
// The database the arguments name, opened as a session; what went wrong is printed on stderr.
bool CliOpenSession(TOdbcSession& session, const QCommandLineParser& args);
// The database file the opened connection uses (for the copy taken before an import).
QString CliDatabaseFile(const TKorvelODBConnect& db);
