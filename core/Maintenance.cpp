#include "core/Maintenance.h"

#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/DatabaseLock.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TOdbcTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace Maintenance {
namespace {

CopyResult failed(const QString& message, const QString& caption) {
    return CopyResult{TResult::Error(message, caption), QString()};
}

// The result of a copy that was made, with what pruning the older copies had to tell after it.
CopyResult done(const QString& message, const QString& caption, const QString& file, const TResult& pruned) {
    if (!pruned.tells())
        return CopyResult{TResult::Done(message, caption), file};
    return CopyResult{TResult::Warning(message + QStringLiteral("\r\n\r\n") + pruned.text, caption), file};
}

// Gives file the permission bits of model (a restored database keeps the working one's mode).
bool copyMode(const QString& model, const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(model).constData(), &st) == 0 &&
           ::chmod(QFile::encodeName(file).constData(), st.st_mode & 07777) == 0;
}

// Replaces target by the finished file source (same folder) in one step: at every moment the
// name holds either the old file or the new one, even when the program is killed meanwhile.
bool replaceFile(const QString& source, const QString& target, QString* error) {
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("\"%1\" could not be replaced: %2")
                     .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

constexpr qint64 kHeaderBytes = 100;
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

quint32 bigEndian(const QByteArray& bytes, int at, int length) {
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | uchar(bytes.at(at + i));
    return value;
}

// What the size of a file says against its SQLite header: the page size, and the page count that
// the header holds whenever the file was written completely (valid when the change counter at
// offset 24 equals the "version valid for" number at offset 92). Empty when they agree.
QString LayoutProblem(const QByteArray& header, qint64 size) {
    const quint32 rawPageSize = bigEndian(header, 16, 2);
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("is damaged: its header does not hold a valid page size.");
    const bool countValid = bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    const qint64 announced = qint64(bigEndian(header, 28, 4)) * pageSize;
    if (countValid && announced > 0 && size < announced)
        return QStringLiteral(
                   "is cut short: it holds %1 of the %2 bytes its header announces (an incomplete copy).")
            .arg(size)
            .arg(announced);
    if (size % pageSize != 0)
        return QStringLiteral(
                   "is cut short or damaged: its %1 bytes are not a whole number of its %2-byte pages.")
            .arg(size)
            .arg(pageSize);
    return QString();
}

} // namespace

CopyResult BackupDatabase(const QString& workingDatabaseFile, const QString& backupsFolder,
                          const QDateTime& when) {
    const auto fail = [](const QString& message) { return failed(message, kBackupCaption); };
    if (!QFileInfo::exists(workingDatabaseFile))
        return fail(QStringLiteral("There is no working database to back up (\"%1\" does not exist).")
                        .arg(workingDatabaseFile));
    DatabaseLock lock(workingDatabaseFile);
    if (!lock.tryLock())
        return fail(QStringLiteral("Nothing was backed up. %1").arg(lock.busyText()));
    // A working database that is not sound must not take the place of a good backup.
    const QString wrong = CheckProgramDatabase(workingDatabaseFile);
    if (!wrong.isEmpty())
        return fail(
            QStringLiteral("Nothing was backed up: %1\r\nThe backups were left as they were.").arg(wrong));
    if (!QDir().mkpath(backupsFolder))
        return fail(QStringLiteral("The backups folder \"%1\" could not be created.").arg(backupsFolder));
    // Never over another backup: a name that is taken (two backups in one second) gets a number.
    const QString target = Backups::FreePath(backupsFolder, Backups::BackupName(workingDatabaseFile, when));
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (const TResult copied = DatabaseCopy::CopyDatabase(workingDatabaseFile, partial); copied.failed()) {
        QFile::remove(partial);
        return fail(QStringLiteral("The backup failed: %1").arg(copied.text));
    }
    QString error;
    const QString copyWrong = CheckProgramDatabase(partial);
    if (!copyWrong.isEmpty() || !replaceFile(partial, target, &error)) {
        QFile::remove(partial);
        return fail(QStringLiteral("The backup failed: %1").arg(copyWrong.isEmpty() ? error : copyWrong));
    }
    const TResult pruned =
        Backups::PruneCopies(backupsFolder, Backups::Copy::Kind::Backup, Settings().BackupsKept());
    return done(QStringLiteral("The working database was backed up to \"%1\".").arg(target), kBackupCaption,
                target, pruned);
}

QString CheckProgramDatabase(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("\"%1\" does not exist.").arg(file);
    QFile f(file);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("\"%1\" cannot be read.").arg(file);
    const qint64 size = f.size();
    if (size == 0)
        return QStringLiteral("\"%1\" is empty (0 bytes): it holds no database.").arg(file);
    const QByteArray header = f.read(kHeaderBytes);
    f.close();
    if (!kSqliteMagic.startsWith(header.left(kSqliteMagic.size())))
        return QStringLiteral("\"%1\" is not a database file.").arg(file);
    if (size < kHeaderBytes)
        return QStringLiteral("\"%1\" is cut short: it holds only %2 bytes, less than a database header.")
            .arg(file)
            .arg(size);
    const QString layout = LayoutProblem(header, size);
    if (!layout.isEmpty())
        return QStringLiteral("\"%1\" %2").arg(file, layout);

    TOdbcSession s;
    if (const TResult opened = DatabaseCopy::OpenDatabaseFile(s, file); opened.failed())
        return QStringLiteral("\"%1\" cannot be opened: %2").arg(file, opened.text);
    QStringList problems;
    const bool checked =
        s.query(QStringLiteral("PRAGMA integrity_check(4)"), {}, [&problems](const QVariantList& row) {
            problems << row.value(0).toString();
            return true;
        });
    if (!checked || problems != QStringList{QStringLiteral("ok")})
        return QStringLiteral("\"%1\" is damaged: the database check found: %2")
            .arg(file, checked ? problems.join(QStringLiteral("; ")) : s.lastError());
    const int version = SchemaVersion(s);
    const int latest = LatestSchemaVersion(SchemaKind::MeterReadings);
    if (version > latest)
        return QStringLiteral(
                   "\"%1\" was made by a newer version of Ohmix (database version %2; this version "
                   "knows versions up to %3).")
            .arg(file)
            .arg(version)
            .arg(latest);
    const QVariant tables =
        s.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                               "lower(name) IN ('meter', 'readcycle', 'readings')"));
    if (tables.toInt() != 3)
        return QStringLiteral(
                   "\"%1\" is not an Ohmix database (it lacks the meter, read cycle and readings tables).")
            .arg(file);
    return QString();
}

namespace {

// Keeps the working database in the backups folder before a restore replaces it; a database too
// damaged to be copied through the driver is kept byte for byte. An error when it cannot be kept.
TResult keepBeforeRestore(const QString& workingDatabaseFile, const QString& backupsFolder,
                          const QDateTime& when, QString& kept, bool& keptAsIs) {
    kept = Backups::FreePath(backupsFolder, Backups::BeforeRestoreName(workingDatabaseFile, when));
    keptAsIs = false;
    const TResult copied = DatabaseCopy::CopyDatabase(workingDatabaseFile, kept);
    if (copied.ok())
        return copied;
    keptAsIs = QFile::copy(workingDatabaseFile, kept);
    if (keptAsIs)
        return TResult::Done();
    QFile::remove(kept);
    kept.clear();
    return TResult::Error(
        QStringLiteral("Nothing was restored: the working database could not be saved first: %1")
            .arg(copied.text),
        kRestoreCaption);
}

// The chosen copy next to the working file, brought up to this version's schema and given the
// working file's mode; then swapped in. A failure half way leaves the working database untouched.
TResult swapIn(const QString& chosenFile, const QString& workingDatabaseFile) {
    const QString incoming = workingDatabaseFile + QStringLiteral(".restoring");
    QFile::remove(incoming);
    TResult ready = DatabaseCopy::CopyDatabase(chosenFile, incoming);
    if (ready.ok()) {
        TOdbcSession s;
        ready = DatabaseCopy::OpenDatabaseFile(s, incoming);
        if (ready.ok())
            ready = ApplySchema(s, SchemaKind::MeterReadings);
    }
    QString error = ready.text;
    if (ready.ok() && QFileInfo::exists(workingDatabaseFile) && !copyMode(workingDatabaseFile, incoming)) {
        ready = TResult::Error(QString(), kRestoreCaption);
        error = QStringLiteral("the restored copy could not be given the working database's file mode.");
    }
    if (!ready.ok() || !replaceFile(incoming, workingDatabaseFile, &error)) {
        QFile::remove(incoming);
        return TResult::Error(QStringLiteral("Nothing was restored: %1").arg(error), kRestoreCaption);
    }
    return TResult::Done();
}

} // namespace

CopyResult RestoreDatabase(const QString& chosenFile, const QString& workingDatabaseFile,
                           const QString& backupsFolder, const QDateTime& when) {
    const auto fail = [](const QString& message) { return failed(message, kRestoreCaption); };
    if (!Backups::IsRestorableName(QFileInfo(chosenFile).fileName()))
        return fail(
            QStringLiteral("\"%1\" is not a backup file (its name has no \".bak\") nor a copy taken before "
                           "an import.")
                .arg(chosenFile));
    QDir().mkpath(QFileInfo(workingDatabaseFile).absolutePath()); // the lock file's folder
    DatabaseLock lock(workingDatabaseFile);
    if (!lock.tryLock())
        return fail(QStringLiteral("Nothing was restored. %1").arg(lock.busyText()));
    const QString wrong = CheckProgramDatabase(chosenFile);
    if (!wrong.isEmpty())
        return fail(QStringLiteral("Nothing was restored: %1").arg(wrong));
    if (!QDir().mkpath(backupsFolder))
        return fail(QStringLiteral("The backups folder \"%1\" could not be created.").arg(backupsFolder));

    QString kept;
    bool keptAsIs = false;
    if (QFileInfo::exists(workingDatabaseFile))
        if (const TResult keep = keepBeforeRestore(workingDatabaseFile, backupsFolder, when, kept, keptAsIs);
            keep.failed())
            return CopyResult{keep, QString()};
    if (const TResult swapped = swapIn(chosenFile, workingDatabaseFile); swapped.failed())
        return CopyResult{swapped, kept};
    QString message =
        QStringLiteral("\"%1\" was restored as the working database.").arg(QFileInfo(chosenFile).fileName());
    if (!kept.isEmpty())
        message +=
            QStringLiteral("\r\nThe database it replaced was kept as \"%1\"%2.")
                .arg(kept, keptAsIs ? QStringLiteral(" (as it was, for it could not be read as a database)")
                                    : QString());
    const TResult pruned =
        Backups::PruneCopies(backupsFolder, Backups::Copy::Kind::BeforeRestore, Settings().BackupsKept());
    return done(message, kRestoreCaption, kept, pruned);
}

TResult VacuumDatabase(TKorvelODBConnect& db) {
    const auto notRebuilt = [](const QString& why) {
        return TResult::Error(QStringLiteral("The database could not be rebuilt: %1").arg(why),
                              kVacuumCaption);
    };
    if (!db.Connected())
        return notRebuilt(QStringLiteral("it is not connected."));
    const QString file = db.DatabaseFile();
    DatabaseLock lock(file);
    if (!file.isEmpty() && QFileInfo::exists(file) && !lock.tryLock())
        return TResult::Error(QStringLiteral("The database was not rebuilt. %1").arg(lock.busyText()),
                              kVacuumCaption);
    TOdbcSession s(db);
    if (!s.isOpen())
        return notRebuilt(s.lastError());
    // SQLite takes the word after VACUUM as a schema name, so the statement names none.
    if (!s.exec(QStringLiteral("VACUUM")))
        return notRebuilt(s.lastError());
    return TResult::Done(QStringLiteral("The database was rebuilt."), kVacuumCaption);
}

TResult PurgeReadCycle(TKorvelODBConnect& db, qint64 readCycleId) {
    TOdbcSession s(db);
    TOdbcTransaction purge(s);
    if (!purge.isActive())
        return TResult::Error(QStringLiteral("The database could not be opened: %1").arg(s.lastError()),
                              kPurgeCaption);
    const qint64 count =
        s.value(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = ?"), {readCycleId})
            .toLongLong();
    if (!s.exec(QStringLiteral("DELETE FROM readings WHERE periodId = ?"), {readCycleId}) ||
        !s.exec(QStringLiteral("UPDATE readCycle SET recsImported = 0 WHERE id = ?"), {readCycleId}) ||
        !purge.commit())
        return TResult::Error(QStringLiteral("The readings could not be purged: %1").arg(s.lastError()),
                              kPurgeCaption);
    return TResult::Done(QStringLiteral("%1 reading(s) purged.").arg(count), kPurgeCaption);
}

TResult DeleteMeter(TKorvelODBConnect& db, qint64 meterId) {
    TOdbcSession s(db);
    TOdbcTransaction deletion(s);
    if (!deletion.isActive())
        return TResult::Error(QStringLiteral("The database could not be opened: %1").arg(s.lastError()),
                              kDeleteMeterCaption);
    // Readings are removed by meter and by the meter's read cycles, so none is left pointing at them.
    const bool ok = s.exec(QStringLiteral("DELETE FROM readings WHERE meterId = ? OR periodId IN (SELECT id "
                                          "FROM readCycle WHERE nmiId = ?)"),
                           {meterId, meterId}) &&
                    s.exec(QStringLiteral("DELETE FROM readCycle WHERE nmiId = ?"), {meterId}) &&
                    s.exec(QStringLiteral("DELETE FROM meter WHERE id = ?"), {meterId}) && deletion.commit();
    if (!ok)
        return TResult::Error(
            QStringLiteral("The meter could not be deleted; nothing was changed: %1").arg(s.lastError()),
            kDeleteMeterCaption);
    return TResult::Done(QStringLiteral("The meter and its readings and read cycles were deleted."),
                         QStringLiteral("Meter deleted"));
}

} // namespace Maintenance
