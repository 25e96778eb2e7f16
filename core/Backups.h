#pragma once

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "framework/KorvelMessages.h"

#include <QDateTime>
#include <QString>

#include <vector>

// The copies of the working database that a restore offers, and their names. Backups, the copies
// kept before a restore and the copies taken before each import all go to the application folder's
// backups folder; earlier versions put the copies taken before an import into a folder "Bakups",
// and those are offered too. No copy is ever written over another: each name carries the date and
// time, and a name that is taken gets a number after it.
namespace Backups {

struct Copy {
    enum class Kind { Backup, BeforeImport, BeforeRestore };
    QString path;
    Kind kind = Kind::Backup;
    QDateTime modified;
};

// "Backup", "Copy before an import", "Kept before a restore".
QString KindText(Copy::Kind kind);

// The folder earlier versions put the copies taken before an import in.
QString EarlierImportCopiesFolder(const AppFolders& folders);

// Whether a restore takes a file of this name: a backup (the name contains ".bak") or a copy
// taken before an import ("yyyy_MM_dd_N.mrdb").
bool IsRestorableName(const QString& fileName);

// "yyyy_MM_dd_HHmmss_Ohmix.<working database file name>.bak" (earlier versions wrote the day
// only, "yyyy_MM_dd_Ohmix....bak", and those still count as backups).
QString BackupName(const QString& workingDatabaseFile, const QDateTime& when);
// "yyyy_MM_dd_HHmmss_Ohmix.<working database file name>.before-restore.bak"
QString BeforeRestoreName(const QString& workingDatabaseFile, const QDateTime& when);
// The path of name in folder when no file has it, else with ".1", ".2", ... after it: the first free.
QString FreePath(const QString& folder, const QString& name);
// The longest path of a copy the program writes below the folders (a copy kept before a restore,
// numbered, while it is written), for the check that the driver can reach it.
QString LongestCopyPath(const AppFolders& folders);

// Keeps the newest copies of a kind in folder and removes the older ones: the copies taken before
// imports ("yyyy_MM_dd_N.mrdb", by day and number, with what interrupted copies left there), the
// backups or the copies kept before restores (by the date and time in the name, then the number).
// A count that is not readable removes nothing: the warning says so and names the setting. A
// warning too names the files that could not be removed. Nothing to tell otherwise.
TResult PruneImportCopies(const QString& folder, const Settings::Count& kept);
TResult PruneCopies(const QString& folder, Copy::Kind kind, const Settings::Count& kept);

// A warning for each setting of a number of copies kept that is not readable.
TResults CountSettingWarnings();

// The copies in the backups folder and in the earlier folder, newest first. Files left half
// written by an interrupted backup or restore are not listed.
std::vector<Copy> List(const AppFolders& folders);

} // namespace Backups
