#pragma once

#include "core/AppFolders.h"

#include <QDateTime>
#include <QString>

#include <vector>

// The copies of the working database that a restore offers. Backups, the copies kept before a
// restore and the copies taken before each import all go to the application folder's backups
// folder; earlier versions put the copies taken before an import into a folder "Bakups", and
// those are offered too.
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

// Keeps the newest `kept` copies taken before imports ("yyyy_MM_dd_N.mrdb", by day and number) in
// folder and removes the older ones, with what interrupted copies left there (".partial" files and
// their journals). The files it could not remove.
QStringList PruneImportCopies(const QString& folder, int kept);

// The copies in the backups folder and in the earlier folder, newest first. Files left half
// written by an interrupted backup or restore are not listed.
std::vector<Copy> List(const AppFolders& folders);

} // namespace Backups
