#pragma once

#include "ImportFileReader.h"
#include "KorvelMessages.h"
#include "TKorvelStatement.h"

#include <QString>

#include <functional>

class TKorvelODBConnect;

// The import of a meter data import file into the readings table, without a window. The meter and
// the read cycle are found or created first (and kept, so that a cancelled file can be imported
// again); the readings of the run are then stored in one transaction: all of them, or on cancel or
// failure none.
namespace MeterImport {

struct Options {
    // The meter chosen in the window's NMI list (id and text); -1 and empty when the list is empty,
    // and the readings then take the id of the meter found or created for the file's NMI.
    qint64 selectedMeterId = -1;
    QString selectedNmi;
    bool importLastDay = false;   // the last day of the cycle is normally left out
    QString sqlRecordFile;        // the record of the INSERT statements ("sql_out/read.sql"); empty: none
    QString databaseFile;         // backed up into backupFolder before the run; empty: no backup
    QString backupFolder;
    int progressIntervalMs = 200; // how often progress is reported (a window repaints a few times a second)
};

struct Progress {
    int stored = 0;
    int total = 0;       // records to import
    int line = 0;        // line of the file being read
    double minutesLeft = 0;
    bool finished = false;  // the last report of a run: the readings are committed, nothing can be undone
};

enum class Outcome { Imported, BadFormat, AlreadyImported, Cancelled, Failed };

struct Result {
    Outcome outcome = Outcome::Failed;
    // What to tell the user: Imported, what was stored (Information); Cancelled, that nothing was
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
// dated name (*backupFile). An Error when it could not be taken.
TResult BackupBeforeImport(const QString& databaseFile, const QString& backupFolder, QString* backupFile);

// The header check made before a run: the file must be an import file. False, with the refusal to
// show in refusal (ImportFileReader::error()), when it is not.
bool CheckHeader(const QString& path, ImportFileHeader& header, TResult& refusal);

// The meter's own last-day setting: 1 import the last day, 0 leave it out, -1 no such meter.
int LastDayRuleOfMeter(TKorvelODBConnect& db, const QString& nmi);

// "Approx time to complete process: <minutes> Minutes."
QString EstimateText(double minutesLeft);

// Runs the import. progress is called a few times a second at most; returning false cancels the
// run (its readings are rolled back).
Result ImportMeterFile(TKorvelODBConnect& db, const QString& path, const Options& options,
                       const std::function<bool(const Progress&)>& progress = {});

// The INSERT of one reading: "INSERT INTO Readings (meterId,   periodId, ...) VALUES(?,...)" with
// the row's values bound. Its literal() plus ";" is the row's line of the SQL record.
TKorvelStatement ReadingStatement(qint64 meterId, qint64 periodId, const ImportFileRow& row);

}  // namespace MeterImport
