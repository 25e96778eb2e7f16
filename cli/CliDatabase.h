#pragma once

#include "AppFolders.h"

#include <QString>
#include <QStringList>

class TKorvelODBConnect;

// Finding the application folder and the database for a command:
//   --home DIR   the application folder (else OHMIX_HOME, else as the desktop program finds it)
//   --db FILE    a database file to use instead of the data source "ohmix"
// Without --db the data source "ohmix" is used when it is registered, else the working database
// file of the application folder.
AppFolders CliFolders(const QStringList& args);
bool CliOpenDatabase(TKorvelODBConnect& db, const QStringList& args, QString* error);
// The database file the opened connection uses (for the copy taken before an import).
QString CliDatabaseFile(const TKorvelODBConnect& db);

// The value of an option "--name VALUE" or "--name=VALUE"; empty when absent.
QString CliOption(const QStringList& args, const QString& name);
bool CliFlag(const QStringList& args, const QString& name);
// The arguments that are neither options nor option values (options in `withValue` take one).
QStringList CliPositional(const QStringList& args, const QStringList& withValue);
