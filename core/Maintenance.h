#pragma once

#include <QDate>
#include <QString>

class TKorvelODBConnect;

// The database tools of the Tools menu, without a window: backup and restore of the working
// database, the rebuild, the purge of one read cycle's readings and the deletion of a meter with
// everything that hangs on it. Each returns what it did, so that the window and ohmix-cli report it.
namespace Maintenance {

struct Outcome {
    bool ok = false;
    QString message; // what to tell the user
    QString file;    // the file written (backup), or the safety copy kept (restore)
};

// "yyyy_MM_dd_Ohmix.<working database file name>.bak"
QString BackupFileName(const QString& workingDatabaseFile, const QDate& day);

// Backup, restore, rebuild and the meter import take the database lock of the database's folder
// (DatabaseLock): while another program (or window) does one of them, each says the database is
// busy and does nothing.

// A consistent copy of the working database into the backups folder, replacing a backup of the
// same day. A working database that fails CheckProgramDatabase is not backed up, and the old
// backup is replaced only by a complete copy that passes it.
Outcome BackupDatabase(const QString& workingDatabaseFile, const QString& backupsFolder,
                       const QDate& day = QDate::currentDate());

// What is wrong with a file that should be a sound database of this program, empty when nothing
// is: it must be a whole SQLite file (not empty, not cut short against the size its header
// announces), pass SQLite's integrity check, carry a schema version this program knows, and hold
// the meter, readCycle and readings tables. The text names the file.
QString CheckProgramDatabase(const QString& file);
bool IsProgramDatabase(const QString& file, QString* why = nullptr);

// Restores a backup over the working database. The chosen file's name must contain ".bak" (or be
// that of a copy taken before an import, see Backups) and the file must pass CheckProgramDatabase. The
// database about to be replaced is first kept in the backups folder
// ("<date>_Ohmix.<name>.before-restore.bak", or a numbered name when taken; a working database too damaged to
// be copied through the database is kept byte for byte). The restored copy is brought up to this version's
// schema before it is swapped in; a failed restore leaves the working database as it was.
Outcome RestoreDatabase(const QString& chosenFile, const QString& workingDatabaseFile,
                        const QString& backupsFolder, const QDate& day = QDate::currentDate());

// Rebuilds the database the connection names, to reclaim space. A missing database is not made.
Outcome VacuumDatabase(TKorvelODBConnect& db);

// Deletes every reading of a read cycle and sets its recsImported to 0, in one transaction.
Outcome PurgeReadCycle(TKorvelODBConnect& db, qint64 readCycleId);

// Deletes a meter's readings, its read cycles and the meter row, all or nothing.
Outcome DeleteMeter(TKorvelODBConnect& db, qint64 meterId);

} // namespace Maintenance
