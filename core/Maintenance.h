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
    QString message;  // what to tell the user
    QString file;     // the file written (backup), or the safety copy kept (restore)
};

// "yyyy_MM_dd_Ohmix.<working database file name>.bak"
QString BackupFileName(const QString& workingDatabaseFile, const QDate& day);

// A consistent copy of the working database into the backups folder, replacing a backup of the
// same day. The old backup is replaced only once the new copy is complete.
Outcome BackupDatabase(const QString& workingDatabaseFile, const QString& backupsFolder,
                       const QDate& day = QDate::currentDate());

// Whether a file is a database of this program (an SQLite file with the meter, readCycle and
// readings tables); *why says what is wrong.
bool IsProgramDatabase(const QString& file, QString* why = nullptr);

// Restores a backup over the working database. The chosen file's name must contain ".bak" (or be
// that of a copy taken before an import, see Backups) and the file must be a database of this
// program. The database about to be replaced is first kept in the
// backups folder ("<date>_Ohmix.<name>.before-restore.bak", or a numbered name when taken); a
// failed restore leaves the working database as it was.
Outcome RestoreDatabase(const QString& chosenFile, const QString& workingDatabaseFile,
                        const QString& backupsFolder, const QDate& day = QDate::currentDate());

// Rebuilds the database the connection names, to reclaim space.
Outcome VacuumDatabase(TKorvelODBConnect& db);

// Deletes every reading of a read cycle and sets its recsImported to 0, in one transaction.
Outcome PurgeReadCycle(TKorvelODBConnect& db, qint64 readCycleId);

// Deletes a meter's readings, its read cycles and the meter row, all or nothing.
Outcome DeleteMeter(TKorvelODBConnect& db, qint64 meterId);

}  // namespace Maintenance
