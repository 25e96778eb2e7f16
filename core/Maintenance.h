#pragma once

#include "framework/KorvelMessages.h"

#include <QDateTime>
#include <QString>

class TKorvelODBConnect;

// The database tools of the Tools menu, without a window: backup and restore of the working
// database, the rebuild, the purge of one read cycle's readings and the deletion of a meter with
// everything that hangs on it. Each returns what it did, with the caption to tell it under, so
// that the window and ohmix-cli report it alike.
namespace Maintenance {

inline const QString kBackupCaption = QStringLiteral("Database Backup");
inline const QString kRestoreCaption = QStringLiteral("Restore from Backup");
inline const QString kVacuumCaption = QStringLiteral("Vacuum Database.");
inline const QString kPurgeCaption = QStringLiteral("Purge Readings");
inline const QString kDeleteMeterCaption = QStringLiteral("Meter not deleted");

// What a backup or a restore did, and the file it wrote: the backup, or the copy kept of the
// database a restore replaced (empty when there was none).
struct CopyResult {
    TResult result;
    QString file;
};

// Backup, restore, rebuild and the meter import take the database lock of the database's folder
// (DatabaseLock): while another program (or window) does one of them, each says the database is
// busy and does nothing.

// A consistent copy of the working database into the backups folder under a name of its own
// (Backups::BackupName, with the date and time of `when`; never over another file). A working
// database that fails CheckProgramDatabase is not backed up. Of the backups the folder keeps the
// newest (Settings::BackupsKept); a warning tells a setting that is not readable, which removes
// nothing.
CopyResult BackupDatabase(const QString& workingDatabaseFile, const QString& backupsFolder,
                          const QDateTime& when = QDateTime::currentDateTime());

// What is wrong with a file that should be a sound database of this program, empty when nothing
// is: it must be a whole SQLite file (not empty, not cut short against the size its header
// announces), pass SQLite's integrity check, carry a schema version this program knows, and hold
// the meter, readCycle and readings tables. The text names the file.
QString CheckProgramDatabase(const QString& file);

// Restores a backup over the working database. The chosen file's name must contain ".bak" (or be
// that of a copy taken before an import, see Backups) and the file must pass CheckProgramDatabase.
// The database about to be replaced is first kept in the backups folder
// (Backups::BeforeRestoreName; a working database too damaged to be copied through the database is
// kept byte for byte), and of those copies the folder keeps as many as of the backups. The restored
// copy is brought up to this version's schema and given the working database's file mode before
// it is swapped in; a failed restore leaves the working database as it was.
CopyResult RestoreDatabase(const QString& chosenFile, const QString& workingDatabaseFile,
                           const QString& backupsFolder,
                           const QDateTime& when = QDateTime::currentDateTime());

// Rebuilds the database the connection names, to reclaim space. A missing database is not made.
TResult VacuumDatabase(TKorvelODBConnect& db);

// Deletes every reading of a read cycle and sets its recsImported to 0, in one transaction.
TResult PurgeReadCycle(TKorvelODBConnect& db, qint64 readCycleId);

// Deletes a meter's readings, its read cycles and the meter row, all or nothing.
TResult DeleteMeter(TKorvelODBConnect& db, qint64 meterId);

} // namespace Maintenance
