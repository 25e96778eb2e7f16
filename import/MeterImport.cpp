#include "MeterImport.h"

#include "DatabaseCopy.h"
#include "DatabaseLock.h"
#include "TKorvelODBConnect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace MeterImport {
namespace {

const QString kInsertReading = QStringLiteral(
    "INSERT INTO Readings (meterId,   periodId, pollDate, pollTime, kwh, periodType, peakPart, controlledLoad, "
    "solarPart) VALUES(");

QString sqlDate(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

// The numbers of a data line, read with "." as the decimal point as the conversion writes them.
bool readNumbers(const ImportFileRow& row, double out[4], QString* bad) {
    const QString* texts[4] = {&row.kwh, &row.peakPart, &row.controlledLoad, &row.solar};
    static const char* names[4] = {"kWh", "peak part", "controlled load", "solar"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        out[i] = texts[i]->trimmed().toDouble(&ok);
        if (!ok) {
            *bad = QStringLiteral("the %1 value \"%2\" is not a number").arg(QLatin1String(names[i]), *texts[i]);
            return false;
        }
    }
    return true;
}

Result finish(Result r, Outcome outcome, const QString& text, const QString& caption) {
    r.outcome = outcome;
    r.text = text;
    r.caption = caption;
    return r;
}

}  // namespace

bool BackupBeforeImport(const QString& databaseFile, const QString& backupFolder, QString* backupFile,
                        QString* message) {
    const QString target = DatabaseCopy::NextDatedName(backupFolder, QDate::currentDate());
    if (backupFile)
        *backupFile = target;
    QString error;
    if (DatabaseCopy::CopyDatabase(databaseFile, target, &error))
        return true;
    if (message)
        *message = QStringLiteral("The database could not be backed up before the import, so nothing was "
                                  "imported.\r\n\r\n") +
                   error;
    return false;
}

bool CheckHeader(const QString& path, ImportFileHeader& header, ImportFileError& error) {
    ImportFileReader reader;
    const bool ok = reader.open(path) && reader.readHeader(header);
    if (!ok)
        error = reader.error();
    return ok;
}

int LastDayRuleOfMeter(TKorvelODBConnect& db, const QString& nmi) {
    const QVariant v = db.ValueParams(QStringLiteral("SELECT excludeLastDay FROM meter WHERE nmi = ?"), {nmi});
    if (!v.isValid())
        return -1;
    const QString text = v.toString().trimmed();
    const bool exclude = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text.toInt() != 0;
    return exclude ? 0 : 1;
}

QString EstimateText(double minutesLeft) {
    return QStringLiteral("Approx time to complete process: ") + FormatFloat(minutesLeft, QStringLiteral("##0")) +
           QStringLiteral(" Minutes.");
}

QString RecordStatement(qint64 meterId, qint64 periodId, const ImportFileRow& row) {
    return kInsertReading + QString::number(meterId) + QLatin1Char(',') + QString::number(periodId) + QLatin1Char(',') +
           SqlQuoted(sqlDate(row.day)) + QLatin1Char(',') + SqlQuoted(row.time) + QLatin1Char(',') + row.kwh.trimmed() +
           QLatin1Char(',') + SqlQuoted(row.band) + QLatin1Char(',') + row.peakPart.trimmed() + QLatin1Char(',') +
           row.controlledLoad.trimmed() + QLatin1Char(',') + row.solar.trimmed() + QStringLiteral(");");
}

Result ImportMeterFile(TKorvelODBConnect& db, const QString& path, const Options& options,
                       const std::function<bool(const Progress&)>& progress) {
    Result r;
    ImportFileReader reader;
    if (!reader.open(path) || !reader.readHeader(r.header))
        return finish(r, Outcome::BadFormat, reader.error().text, reader.error().caption);
    const ImportFileHeader& header = r.header;
    const QString fileName = QFileInfo(path).fileName();

    // No backup, restore or rebuild may swap or rewrite the file while the readings go in.
    QString databaseFile = db.DatabaseFile();
    if (databaseFile.isEmpty())
        databaseFile = options.databaseFile;
    DatabaseLock lock(databaseFile);
    if (!databaseFile.isEmpty() && QFileInfo::exists(databaseFile) && !lock.tryLock())
        return finish(r, Outcome::Failed, QStringLiteral("Nothing was imported. ") + lock.busyText(),
                      QStringLiteral("Import Meter Data"));

    if (!options.databaseFile.isEmpty()) {
        QString message;
        if (!BackupBeforeImport(options.databaseFile, options.backupFolder, &r.backupFile, &message))
            return finish(r, Outcome::Failed, message, QStringLiteral("Import Meter Data"));
    }

    TOdbcSession s(db);
    if (!s.isOpen())
        return finish(r, Outcome::Failed, QStringLiteral("The database could not be opened: ") + s.lastError(),
                      QStringLiteral("Import Meter Data"));
    auto dbFailure = [&](const QString& what) {
        s.rollback();
        return finish(r, Outcome::Failed, what + QStringLiteral("\r\n\r\n") + s.lastError(), QStringLiteral("Import Meter Data"));
    };

    // --- the meter and the read cycle (kept even when the readings are cancelled) ---
    const QString nmi = options.selectedNmi.isEmpty() ? header.spanNmi : options.selectedNmi;
    const QString firstDay = sqlDate(header.firstDay);
    const QString lastDay = sqlDate(header.lastDay);
    if (!s.begin())
        return dbFailure(QStringLiteral("The database could not be changed."));
    QVariant meterId = s.value(QStringLiteral("SELECT id FROM Meter WHERE nmi = ?"), {nmi});
    if (meterId.isNull()) {
        if (!s.exec(QStringLiteral("INSERT INTO Meter(nmi, peakStart, peakEnd) VALUES(?, '', '')"), {nmi}))
            return dbFailure(QStringLiteral("The meter %1 could not be added.").arg(nmi));
        meterId = s.value(QStringLiteral("SELECT id FROM Meter WHERE nmi = ?"), {nmi});
    }
    r.meterId = meterId.toLongLong();
    const QVariant cycle = s.value(
        QStringLiteral("SELECT id FROM readCycle WHERE nmiId = ? AND dateFrom LIKE ? AND dateTo LIKE ?"),
        {r.meterId, QStringLiteral("%") + firstDay + QStringLiteral("%"), QStringLiteral("%") + lastDay + QStringLiteral("%")});
    if (!cycle.isNull()) {
        r.readCycleId = cycle.toLongLong();
        if (s.value(QStringLiteral("SELECT recsImported FROM readcycle WHERE id = ?"), {r.readCycleId}).toLongLong() != 0) {
            s.rollback();
            return finish(r, Outcome::AlreadyImported,
                          QStringLiteral("Readings have already been imported for the selected read cycle"),
                          QStringLiteral("Stop"));
        }
    } else {
        if (!s.exec(QStringLiteral("INSERT INTO readCycle(nmiID, readMonth, dateFrom, dateTo) VALUES(?, ?, ?, ?)"),
                    {r.meterId, header.lastDay.month(), firstDay, lastDay}))
            return dbFailure(QStringLiteral("The read cycle could not be added."));
        r.readCycleId = s.value(QStringLiteral("SELECT id FROM readCycle WHERE nmiid = ? AND readMonth = ? AND "
                                               "dateFrom = ? AND dateTo = ?"),
                                {r.meterId, header.lastDay.month(), firstDay, lastDay})
                            .toLongLong();
        r.periodId = r.readCycleId;
    }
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
    if (!s.commit())
        return dbFailure(QStringLiteral("The read cycle could not be stored."));

    // --- the readings, all or nothing ---
    const qint64 readingMeterId = options.selectedMeterId > 0 ? options.selectedMeterId : r.meterId;
    QFile record(options.sqlRecordFile);
    const bool keepRecord = !options.sqlRecordFile.isEmpty();
    if (keepRecord) {
        QDir().mkpath(QFileInfo(options.sqlRecordFile).absolutePath());
        if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return finish(r, Outcome::Failed,
                          QStringLiteral("The SQL record \"%1\" could not be written: %2").arg(options.sqlRecordFile, record.errorString()),
                          QStringLiteral("Import Meter Data"));
    }
    auto dropRecord = [&]() {
        if (keepRecord)
            record.resize(0);  // the statements did not take effect
    };
    if (!s.begin())
        return dbFailure(QStringLiteral("The database could not be changed."));
    // Readings go in batches of rows per statement: the driver parses a statement anew on every
    // execution, so one statement per row would spend most of the run parsing.
    constexpr int kBatchRows = 400;
    auto insertText = [](int rows) {
        QString sql = kInsertReading + QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 1; i < rows; ++i)
            sql += QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        return sql;
    };
    TOdbcStatement insertBatch = s.prepare(insertText(kBatchRows));
    TOdbcStatement insertOne = s.prepare(insertText(1));
    TOdbcStatement cycleByDay = s.prepare(QStringLiteral("SELECT id FROM readCycle WHERE dateFrom = ? AND nmiId = ?"));
    if (!insertBatch.isValid() || !insertOne.isValid() || !cycleByDay.isValid())
        return dbFailure(QStringLiteral("The readings table could not be used."));

    Progress p;
    p.total = header.recordsToImport();
    struct Pending {
        int line;
        QString record;  // the statement for the SQL record
    };
    std::vector<Pending> pending;
    QVariantList pendingValues;
    pending.reserve(kBatchRows);
    int failedLine = 0;
    QString failure;
    // Stores the pending rows. When the database refuses them, finds the row it refuses.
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
            for (size_t i = 0; i < pending.size(); ++i) {
                if (!insertOne.exec(pendingValues.mid(qsizetype(i) * 9, 9))) {
                    failure = insertOne.lastError();
                    failedLine = pending[i].line;
                    break;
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
        dropRecord();
        s.rollback();
        return finish(r, Outcome::Failed,
                      QStringLiteral("%1, line %2: the database refused the reading: %3\r\n\r\nNo reading of this "
                                     "file was imported.")
                          .arg(fileName)
                          .arg(failedLine)
                          .arg(failure),
                      QStringLiteral("Import Meter Data"));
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
            dropRecord();
            s.rollback();
            return finish(r, Outcome::Failed,
                          reader.error().text + QStringLiteral("\r\n\r\nNo reading of this file was imported."),
                          reader.error().caption);
        }
        if (row.day == header.lastDay && !options.importLastDay)
            break;
        if (r.periodId == 0) {
            cycleByDay.query({sqlDate(row.day), r.meterId}, [&r](const QVariantList& v) {
                r.periodId = v.value(0).toLongLong();
                return false;
            });
            if (r.periodId == 0)
                r.periodId = r.readCycleId;  // no cycle starts that day: the file's own cycle
        }
        double numbers[4];
        QString bad;
        if (!readNumbers(row, numbers, &bad)) {
            dropRecord();
            s.rollback();
            return finish(r, Outcome::Failed,
                          QStringLiteral("%1, line %2: %3.\r\n\r\nNo reading of this file was imported.")
                              .arg(fileName)
                              .arg(row.line)
                              .arg(bad),
                          QStringLiteral("Import Meter Data"));
        }
        if (row.day != currentDay) {  // 48 lines share a day
            currentDay = row.day;
            currentDayText = sqlDate(row.day);
        }
        pendingValues << readingMeterId << r.periodId << currentDayText << row.time << numbers[0] << row.band
                      << numbers[1] << numbers[2] << numbers[3];
        pending.push_back(Pending{row.line, keepRecord ? RecordStatement(readingMeterId, r.periodId, row) : QString()});
        if (int(pending.size()) == kBatchRows && !flush())
            return refused();
        if (progress && sinceReport.elapsed() >= options.progressIntervalMs) {
            sinceReport.restart();
            p.line = row.line;
            const double minutesPerRecord = p.stored > 0 ? clock.elapsed() / 60000.0 / p.stored : 0.0;
            p.minutesLeft = std::max(0, p.total - p.stored) * minutesPerRecord;
            if (!progress(p)) {
                dropRecord();
                s.rollback();
                r.stored = 0;
                return finish(r, Outcome::Cancelled,
                              QStringLiteral("The import was cancelled: no reading of this file was imported."),
                              QStringLiteral("Cancel Import"));
            }
        }
    }
    if (!flush())
        return refused();
    if (!s.exec(QStringLiteral("UPDATE readcycle SET recsImported = (SELECT COUNT(id) AS total FROM readings WHERE "
                               "periodid = ?), singleRate = ? WHERE id = ?"),
                {r.periodId, header.singleRate.trimmed().toInt(), r.readCycleId}) ||
        !s.commit()) {
        dropRecord();
        return dbFailure(QStringLiteral("The readings could not be saved; nothing was imported."));
    }
    if (keepRecord)
        record.close();
    r.stored = p.stored;
    if (progress) {
        p.minutesLeft = 0;
        p.finished = true;
        progress(p);
    }
    return finish(r, Outcome::Imported,
                  QStringLiteral("%1 readings of NMI %2 imported for the read cycle %3 to %4.")
                      .arg(r.stored)
                      .arg(nmi, firstDay, lastDay),
                  QStringLiteral("Import Meter Data"));
}

}  // namespace MeterImport
