#include "import/MeterImport.h"

#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/DatabaseLock.h"
#include "core/Settings.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <array>

namespace MeterImport {
namespace {

// The INSERT of the readings; the rows' values follow "VALUES(".
const QString kInsertReading = QStringLiteral("INSERT INTO Readings (meterId,   periodId, pollDate, "
                                              "pollTime, kwh, periodType, peakPart, controlledLoad, "
                                              "solarPart) VALUES(");
constexpr int kValuesPerReading = 9;

// The INSERT of `rows` readings.
QString insertText(int rows) {
    QString sql = kInsertReading + QStringLiteral("?,?,?,?,?,?,?,?,?)");
    for (int i = 1; i < rows; ++i)
        sql += QStringLiteral(",(?,?,?,?,?,?,?,?,?)");
    return sql;
}

// The INSERT of one reading, as the SQL record writes it.
const QString& insertOneText() {
    static const QString sql = insertText(1);
    return sql;
}

const QString& endTimeText(int interval) {
    static const std::array<QString, 49> texts = [] {
        std::array<QString, 49> t;
        for (int n = 1; n <= 48; ++n)
            t[size_t(n)] = IntervalEndTime(n);
        return t;
    }();
    return texts[size_t(std::clamp(interval, 1, 48))];
}

QVariant figure(const ExactKwh& kwh) {
    return KorvelSql::SqlNumber(
        kwh.text.empty() ? kwh.toString() : QString::fromLatin1(kwh.text.data(), qsizetype(kwh.text.size())));
}

// The values of one reading, in the order of the INSERT's columns; dayText is the row's day as
// KorvelSql::DateToSqlString writes it.
void appendReadingValues(QVariantList& values, qint64 meterId, qint64 periodId, const QString& dayText,
                         const ImportFileRow& row) {
    values << meterId << periodId << dayText << endTimeText(row.interval) << figure(row.kwh)
           << BandText(row.band) << figure(row.peakPart) << figure(row.controlledLoad) << figure(row.solar);
}

Result finish(Result r, Outcome outcome, const TResult& message) {
    r.outcome = outcome;
    r.message = message;
    return r;
}

} // namespace

TResult BackupBeforeImport(const QString& databaseFile, const QString& backupFolder, QString* backupFile,
                           qint64 freeDiskMargin) {
    const QString caption = QStringLiteral("Backup Before Import");
    const QString notImported = QStringLiteral(
        "The database could not be backed up before the import, so nothing was imported.\r\n\r\n");
    if (!QDir().mkpath(backupFolder))
        return TResult::Error(notImported +
                                  QStringLiteral("The folder \"%1\" could not be created.").arg(backupFolder),
                              caption);
    // The copy is about as large as the database; the run itself then needs room beside the database.
    const qint64 copySize = QFileInfo(databaseFile).size();
    const QStorageInfo copyDisk(backupFolder);
    const QStorageInfo databaseDisk(QFileInfo(databaseFile).absolutePath());
    const qint64 leftForCopy = copyDisk.bytesAvailable() - copySize;
    const qint64 leftBeside =
        databaseDisk.device() == copyDisk.device() ? leftForCopy : databaseDisk.bytesAvailable();
    if (leftForCopy < freeDiskMargin || leftBeside < freeDiskMargin) {
        const auto mb = [](qint64 bytes) {
            return QString::number(std::max<qint64>(bytes, 0) / (1024 * 1024));
        };
        return TResult::Error(
            notImported +
                QStringLiteral(
                    "There is too little free disk space: the copy needs %1 MB in \"%2\", and after "
                    "it %3 MB would be left free there and %4 MB beside the database, less than the %5 MB "
                    "an import keeps free. Make room on the disk and import again.")
                    .arg(mb(copySize), QDir::toNativeSeparators(backupFolder), mb(leftForCopy),
                         mb(leftBeside), mb(freeDiskMargin)),
            caption);
    }
    const QString target = DatabaseCopy::NextDatedName(backupFolder, QDate::currentDate());
    if (backupFile)
        *backupFile = target;
    if (const TResult copied = DatabaseCopy::CopyDatabase(databaseFile, target); copied.failed())
        return TResult::Error(notImported + copied.text, caption);
    Backups::PruneImportCopies(backupFolder, Settings().ImportCopiesKept());
    return TResult::Done();
}

bool CheckHeader(const QString& path, ImportFileHeader& header, TResult& refusal) {
    ImportFileReader reader;
    const bool ok = reader.open(path) && reader.readHeader(header);
    if (!ok)
        refusal = reader.error();
    return ok;
}

bool ImportsLastDay(TKorvelODBConnect& db, const QString& nmi) {
    QVariant v = db.ValueParams(QStringLiteral("SELECT excludeLastDay FROM meter WHERE nmi = ?"), {nmi});
    if (!v.isValid()) // the meter the run creates takes the column's default
        v = db.ValueParams(
            QStringLiteral("SELECT dflt_value FROM pragma_table_info('meter') WHERE name = 'excludeLastDay'"),
            {});
    QString text = v.toString().trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    const bool exclude = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text.toInt() != 0;
    return !exclude;
}

QString EstimateText(double minutesLeft) {
    return QStringLiteral("Approx time to complete process: ") +
           FormatFloat(minutesLeft, QStringLiteral("##0")) + QStringLiteral(" Minutes.");
}

TKorvelStatement ReadingStatement(qint64 meterId, qint64 periodId, const ImportFileRow& row) {
    TKorvelStatement st(insertOneText());
    appendReadingValues(st.params, meterId, periodId, KorvelSql::DateToSqlString(row.day), row);
    return st;
}

Result ImportMeterFile(TKorvelODBConnect& db, const QString& path, const Options& options,
                       const std::function<bool(const Progress&)>& progress) {
    TOdbcSession s(db);
    if (!s.isOpen()) {
        Result r;
        ImportFileReader reader;
        if (!reader.open(path) || !reader.readHeader(r.header))
            return finish(r, Outcome::BadFormat, reader.error());
        return finish(r, Outcome::Failed,
                      TResult::Error(QStringLiteral("The database could not be opened: ") + s.lastError(),
                                     QStringLiteral("Import Meter Data")));
    }
    return ImportMeterFile(db, s, path, options, progress);
}

Result ImportMeterFile(TKorvelODBConnect& db, TOdbcSession& s, const QString& path, const Options& options,
                       const std::function<bool(const Progress&)>& progress) {
    const QString caption = QStringLiteral("Import Meter Data");
    Result r;
    ImportFileReader reader;
    if (!reader.open(path) || !reader.readHeader(r.header))
        return finish(r, Outcome::BadFormat, reader.error());
    const ImportFileHeader& header = r.header;
    const QString fileName = QFileInfo(path).fileName();

    // No backup, restore or rebuild may swap or rewrite the file while the readings go in.
    QString databaseFile = db.DatabaseFile();
    if (databaseFile.isEmpty())
        databaseFile = options.databaseFile;
    DatabaseLock lock(databaseFile);
    if (!databaseFile.isEmpty() && QFileInfo::exists(databaseFile) && !lock.tryLock())
        return finish(r, Outcome::Failed,
                      TResult::Error(QStringLiteral("Nothing was imported. ") + lock.busyText(), caption));

    if (!options.databaseFile.isEmpty()) {
        const TResult backup = BackupBeforeImport(options.databaseFile, options.backupFolder, &r.backupFile,
                                                  options.freeDiskMargin);
        if (backup.failed())
            return finish(r, Outcome::Failed, TResult::Error(backup.text, caption));
    }

    // Ends the run's transaction without keeping anything. SQLite rolls a transaction back itself
    // on some failures (a full disk); whatever the ROLLBACK says, what counts is what is left.
    qint64 startId = 0;
    bool newMeter = false, newCycle = false;
    auto undone = [&](Outcome outcome, TResult message) {
        if (!s.rollback()) {
            const QString why = s.lastError();
            const QVariant readingsLeft =
                s.value(QStringLiteral("SELECT COUNT(*) FROM readings WHERE id > ?"), {startId});
            const bool meterLeft =
                newMeter &&
                !s.value(QStringLiteral("SELECT id FROM meter WHERE id = ?"), {r.meterId}).isNull();
            const bool cycleLeft =
                newCycle &&
                !s.value(QStringLiteral("SELECT id FROM readCycle WHERE id = ?"), {r.readCycleId}).isNull();
            if (!readingsLeft.isNull() && readingsLeft.toLongLong() == 0 && !meterLeft && !cycleLeft) {
                message.text +=
                    QStringLiteral("\r\n\r\nThe database had undone the run itself (%1).").arg(why);
            } else {
                message.text +=
                    QStringLiteral("\r\n\r\nUndoing the run failed: %1\r\n%2 of this run%3 may be left "
                                   "in the database: restore the copy taken before the import%4.")
                        .arg(why,
                             readingsLeft.isNull()
                                 ? QStringLiteral("Readings")
                                 : QStringLiteral("%1 readings").arg(readingsLeft.toLongLong()),
                             meterLeft || cycleLeft ? QStringLiteral(" and its new meter or read cycle")
                                                    : QString(),
                             r.backupFile.isEmpty() ? QString()
                                                    : QStringLiteral(" (\"%1\")").arg(r.backupFile));
                message.kind = MessageKind::Error;
            }
        }
        r.stored = 0;
        return finish(r, outcome, message);
    };
    auto dbFailure = [&](const QString& what) {
        return undone(Outcome::Failed, TResult::Error(what + QStringLiteral("\r\n\r\n") + s.lastError() +
                                                          QStringLiteral("\r\n\r\nNothing was imported."),
                                                      caption));
    };

    // --- the meter and the read cycle ---
    const QString nmi = options.selectedNmi.isEmpty() ? header.spanNmi : options.selectedNmi;
    const QString firstDay = KorvelSql::DateToSqlString(header.firstDay);
    const QString lastDay = KorvelSql::DateToSqlString(header.lastDay);
    if (!s.begin())
        return finish(
            r, Outcome::Failed,
            TResult::Error(QStringLiteral("The database could not be changed: ") + s.lastError(), caption));
    startId = s.value(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM readings")).toLongLong();
    QVariant meterId = s.value(QStringLiteral("SELECT id FROM Meter WHERE nmi = ?"), {nmi});
    if (meterId.isNull()) {
        if (!s.exec(QStringLiteral("INSERT INTO Meter(nmi, peakStart, peakEnd) VALUES(?, '', '')"), {nmi}))
            return dbFailure(QStringLiteral("The meter %1 could not be added.").arg(nmi));
        meterId = s.value(QStringLiteral("SELECT last_insert_rowid()"));
        newMeter = true;
    }
    r.meterId = meterId.toLongLong();
    const QVariant cycle = s.value(
        QStringLiteral(
            "SELECT id FROM readCycle WHERE nmiId = ? AND dateFrom LIKE ? AND dateTo LIKE ? ORDER BY id"),
        {r.meterId, QStringLiteral("%") + firstDay + QStringLiteral("%"),
         QStringLiteral("%") + lastDay + QStringLiteral("%")});
    if (!cycle.isNull()) {
        r.readCycleId = cycle.toLongLong();
        if (s.value(QStringLiteral("SELECT recsImported FROM readcycle WHERE id = ?"), {r.readCycleId})
                .toLongLong() != 0)
            return undone(
                Outcome::AlreadyImported,
                TResult::Error(QStringLiteral("Readings have already been imported for the selected read "
                                              "cycle"),
                               QStringLiteral("Stop")));
    } else {
        if (!s.exec(QStringLiteral(
                        "INSERT INTO readCycle(nmiID, readMonth, dateFrom, dateTo) VALUES(?, ?, ?, ?)"),
                    {r.meterId, header.lastDay.month(), firstDay, lastDay}))
            return dbFailure(QStringLiteral("The read cycle could not be added."));
        r.readCycleId = s.value(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        newCycle = true;
    }
    // The readings, the cycle they are filed under and the count written are one cycle, by id.
    r.periodId = r.readCycleId;
    QStringList status = header.statusFields;
    status.removeAll(QString());
    if (status.size() > 5) {
        QString sql = QStringLiteral("UPDATE readCycle SET rateChange1From = ?, rateChange1To = ?");
        QVariantList values{status.value(5), status.value(6)};
        if (status.size() > 7) {
            sql += QStringLiteral(", rateChange2From = ?, rateChange2To = ?");
            values << status.value(7) << status.value(8);
        }
        values << r.readCycleId;
        if (!s.exec(sql + QStringLiteral(" WHERE id = ?"), values))
            return dbFailure(QStringLiteral("The rate change dates could not be stored."));
    }
    // A cancelled run goes back to here and keeps the meter and the cycle.
    if (!s.exec(QStringLiteral("SAVEPOINT readings")))
        return dbFailure(QStringLiteral("The database could not be changed."));

    // --- the readings, all or nothing ---
    const qint64 readingMeterId = options.selectedMeterId > 0 ? options.selectedMeterId : r.meterId;
    // The record is written beside its place and takes it only once the readings are committed.
    QSaveFile record(options.sqlRecordFile);
    const bool keepRecord = !options.sqlRecordFile.isEmpty();
    if (keepRecord) {
        QDir().mkpath(QFileInfo(options.sqlRecordFile).absolutePath());
        if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return undone(
                Outcome::Failed,
                TResult::Error(QStringLiteral("The SQL record \"%1\" could not be written: %2\r\n\r\n"
                                              "Nothing was imported.")
                                   .arg(options.sqlRecordFile, record.errorString()),
                               caption));
    }
    // Readings go in batches of rows per statement: the driver parses a statement anew on every
    // execution, so one statement per row would spend most of the run parsing.
    constexpr int kBatchRows = 400;
    TOdbcStatement insertBatch = s.prepare(insertText(kBatchRows));
    TOdbcStatement insertOne = s.prepare(insertOneText());
    if (!insertBatch.isValid() || !insertOne.isValid())
        return dbFailure(QStringLiteral("The readings table could not be used."));

    Progress p;
    p.total = header.recordsToImport();
    struct Pending {
        int line;
        QString record; // the row's line of the SQL record
    };
    std::vector<Pending> pending;
    QVariantList pendingValues; // the values of the pending rows, one reading after the other
    pending.reserve(kBatchRows);
    pendingValues.reserve(kBatchRows * kValuesPerReading);
    int failedLine = 0;
    QString failure;
    // Stores the pending rows. When the database refuses them, finds the row it refuses: row by row
    // inside a savepoint, so that no row is stored outside the run's transaction even when the
    // database has already rolled that transaction back (the savepoint then opens a new one, which
    // is rolled back with the run).
    auto flush = [&]() {
        if (pending.empty())
            return true;
        TOdbcStatement partial;
        TOdbcStatement* st = &insertBatch;
        if (int(pending.size()) != kBatchRows) {
            partial = s.prepare(insertText(int(pending.size())));
            st = &partial;
        }
        if (!st->exec(pendingValues)) {
            failure = st->lastError();
            failedLine = pending.front().line;
            if (s.exec(QStringLiteral("SAVEPOINT find_refused_row"))) {
                for (size_t i = 0; i < pending.size(); ++i) {
                    if (!insertOne.exec(
                            pendingValues.mid(qsizetype(i) * kValuesPerReading, kValuesPerReading))) {
                        failure = insertOne.lastError();
                        failedLine = pending[i].line;
                        break;
                    }
                }
            }
            return false;
        }
        if (keepRecord)
            for (const Pending& row : pending)
                record.write((row.record + QLatin1Char('\n')).toUtf8());
        p.stored += int(pending.size());
        pending.clear();
        pendingValues.clear();
        return true;
    };
    auto refused = [&]() {
        return undone(
            Outcome::Failed,
            TResult::Error(QStringLiteral("%1, line %2: the database refused the reading: %3\r\n\r\nNo "
                                          "reading of this file was imported.")
                               .arg(fileName)
                               .arg(failedLine)
                               .arg(failure),
                           caption));
    };

    QElapsedTimer clock, sinceReport;
    clock.start();
    sinceReport.start();
    ImportFileRow row;
    QDate currentDay;
    QString currentDayText;
    for (;;) {
        const ImportFileReader::Next next = reader.next(row);
        if (next == ImportFileReader::Next::End)
            break;
        if (next == ImportFileReader::Next::Error) {
            TResult refusal = reader.error();
            refusal.text += QStringLiteral("\r\n\r\nNo reading of this file was imported.");
            return undone(Outcome::Failed, refusal);
        }
        // The last day is read (a fault in it refuses the file) but not stored.
        if (row.day == header.lastDay && !options.importLastDay)
            continue;
        if (row.day != currentDay) { // 48 lines share a day
            currentDay = row.day;
            currentDayText = KorvelSql::DateToSqlString(row.day);
        }
        const qsizetype first = pendingValues.size();
        appendReadingValues(pendingValues, readingMeterId, r.periodId, currentDayText, row);
        pending.push_back(Pending{
            reader.line(),
            keepRecord
                ? TKorvelStatement(insertOneText(), pendingValues.mid(first)).literal() + QLatin1Char(';')
                : QString()});
        if (int(pending.size()) == kBatchRows && !flush())
            return refused();
        if (progress && sinceReport.elapsed() >= options.progressIntervalMs) {
            sinceReport.restart();
            p.line = reader.line();
            const double minutesPerRecord = p.stored > 0 ? clock.elapsed() / 60000.0 / p.stored : 0.0;
            p.minutesLeft = std::max(0, p.total - p.stored) * minutesPerRecord;
            if (!progress(p)) {
                // The meter and the cycle stay, so that the file can be imported again.
                const TResult cancelled = TResult::Warning(
                    QStringLiteral("The import was cancelled: no reading of this file was imported."),
                    QStringLiteral("Cancel Import"));
                if (!s.exec(QStringLiteral("ROLLBACK TO readings")) || !s.commit())
                    return undone(Outcome::Cancelled, cancelled);
                r.stored = 0;
                return finish(r, Outcome::Cancelled, cancelled);
            }
        }
    }
    if (!flush())
        return refused();
    if (!s.exec(QStringLiteral(
                    "UPDATE readcycle SET recsImported = (SELECT COUNT(id) AS total FROM readings WHERE "
                    "periodid = ?), singleRate = ? WHERE id = ?"),
                {r.readCycleId, header.singleRate.toInt(), r.readCycleId}))
        return dbFailure(QStringLiteral("The count of the readings could not be stored."));
    if (!s.commit())
        return dbFailure(QStringLiteral("The readings could not be saved."));
    r.stored = p.stored;
    if (progress) {
        p.minutesLeft = 0;
        p.finished = true;
        progress(p);
    }
    TResult done = TResult::Done(QStringLiteral("%1 readings of NMI %2 imported for the read cycle %3 to %4.")
                                     .arg(r.stored)
                                     .arg(nmi, firstDay, lastDay),
                                 caption);
    if (keepRecord && !record.commit())
        done = TResult::Warning(done.text +
                                    QStringLiteral("\r\n\r\nThe SQL record \"%1\" could not be written "
                                                   "(%2); the record of the import before is left as it was.")
                                        .arg(options.sqlRecordFile, record.errorString()),
                                caption);
    return finish(r, Outcome::Imported, done);
}

} // namespace MeterImport
