#pragma once

#include "framework/KorvelMessages.h"
#include "framework/TKorvelStatement.h"
#include "import/ImportFileReader.h"

#include <QString>

#include <functional>

class TKorvelODBConnect;

class TOdbcSession;

// The import of a meter data import file into the readings table, without a window. Every statement
// of a run (the meter and the read cycle when they are new, the rate-change dates, the readings and
// the count) runs in one transaction: a refused or failed run leaves nothing behind. A cancelled
// run keeps the meter and the read cycle it found or created, so that the file can be imported
// again, and stores no reading.
namespace MeterImport {

// How much free disk a run wants beyond the copy it takes: an import must not fill the disk.
inline constexpr qint64 kDefaultFreeDiskMargin = qint64(256) * 1024 * 1024;

struct Options {
    // The meter chosen in the window's NMI list (id and text); -1 and empty when the list is empty,
    // and the readings then take the id of the meter found or created for the file's NMI.
    qint64 selectedMeterId = -1;
    QString selectedNmi;
    bool importLastDay = false; // the last day of the cycle is normally left out
    QString sqlRecordFile;      // the record of the INSERT statements ("sql_out/read.sql"); empty: none
    QString databaseFile;       // backed up into backupFolder before the run; empty: no backup
    QString backupFolder;
    // The run does not start when the copy (or the run itself) would leave less free disk than this.
    qint64 freeDiskMargin = kDefaultFreeDiskMargin;
    int progressIntervalMs = 200; // how often progress is reported (a window repaints a few times a second)
};

struct Progress {
    int stored = 0;
    int total = 0; // records to import
    int line = 0;  // line of the file being read
    double minutesLeft = 0;
    bool finished = false; // the last report of a run: the readings are committed, nothing can be undone
};

enum class Outcome { Imported, BadFormat, AlreadyImported, Cancelled, Failed };

struct Result {
    Outcome outcome = Outcome::Failed;
    // What to tell the user: Imported, what was stored (Information; a Warning when the SQL record
    // could not be written, which leaves the record of the run before in place); Cancelled, that nothing was
    // (Warning); BadFormat, the "Bad Format." refusal of the header (TResult::Refused: the
    // information box it has always been), or the "File Error." of a file that cannot be opened;
    // AlreadyImported ("Stop") and Failed, why nothing was stored (Error).
    TResult message;
    int stored = 0;
    qint64 meterId = -1;
    qint64 readCycleId = 0;
    qint64 periodId = 0;
    ImportFileHeader header;
    QString backupFile;
};

// The copy every import (meter or weather) takes before it changes anything: databaseFile into
// backupFolder (the application folder's backups folder, where Restore finds it) under the next
// dated name (*backupFile). Only the newest copies taken before imports are kept (the setting
// Settings::ImportCopiesKept). An Error, with nothing copied, when the copy would leave less than
// freeDiskMargin free in backupFolder or beside the database, or when it could not be taken.
TResult BackupBeforeImport(const QString& databaseFile, const QString& backupFolder, QString* backupFile,
                           qint64 freeDiskMargin = kDefaultFreeDiskMargin);

// The header check made before a run: the file must be an import file. False, with the refusal to
// show in refusal (ImportFileReader::error()), when it is not.
bool CheckHeader(const QString& path, ImportFileHeader& header, TResult& refusal);

// Whether a run imports the last day of the cycle into the meter with this NMI: the meter's own
// setting (excludeLastDay), or for a meter not in the database yet the setting of the meter the run
// will create (the column's default).
bool ImportsLastDay(TKorvelODBConnect& db, const QString& nmi);

// "Approx time to complete process: <minutes> Minutes."
QString EstimateText(double minutesLeft);

// Runs the import. progress is called a few times a second at most; returning false cancels the
// run (its readings are rolled back).
Result ImportMeterFile(TKorvelODBConnect& db, const QString& path, const Options& options,
                       const std::function<bool(const Progress&)>& progress = {});
// The same on a connection to db's database that the caller has opened (and may have set up, for
// example with a PRAGMA); the run's transaction is begun and ended on it.
Result ImportMeterFile(TKorvelODBConnect& db, TOdbcSession& session, const QString& path,
                       const Options& options, const std::function<bool(const Progress&)>& progress = {});

// The INSERT of one reading: "INSERT INTO Readings (meterId,   periodId, ...) VALUES(?,...)" with
// the row's values bound. Its literal() plus ";" is the row's line of the SQL record.
TKorvelStatement ReadingStatement(qint64 meterId, qint64 periodId, const ImportFileRow& row);

} // namespace MeterImport
