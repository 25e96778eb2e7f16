#include "Maintenance.h"

#include "Backups.h"
#include "DatabaseCopy.h"
#include "TKorvelODBConnect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Maintenance {
namespace {

Outcome failed(const QString& message) { return Outcome{false, message, QString()}; }

// Replaces target by the finished file source (same folder): the old file stays until the new one
// is complete, and is put back when the rename fails.
bool replaceFile(const QString& source, const QString& target, QString* error) {
    const QString previous = target + QStringLiteral(".previous");
    QFile::remove(previous);
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget && !QFile::rename(target, previous)) {
        *error = QStringLiteral("\"%1\" could not be replaced (is it in use?).").arg(target);
        return false;
    }
    if (!QFile::rename(source, target)) {
        if (hadTarget)
            QFile::rename(previous, target);
        *error = QStringLiteral("\"%1\" could not be written.").arg(target);
        return false;
    }
    QFile::remove(previous);
    return true;
}

QString freeName(const QString& wanted) {
    if (!QFileInfo::exists(wanted))
        return wanted;
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1.%2").arg(wanted).arg(i);
        if (!QFileInfo::exists(name))
            return name;
    }
}

}  // namespace

QString BackupFileName(const QString& workingDatabaseFile, const QDate& day) {
    return day.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("_Ohmix.") +
           QFileInfo(workingDatabaseFile).fileName() + QStringLiteral(".bak");
}

Outcome BackupDatabase(const QString& workingDatabaseFile, const QString& backupsFolder, const QDate& day) {
    if (!QFileInfo::exists(workingDatabaseFile))
        return failed(QStringLiteral("There is no working database to back up (\"%1\" does not exist).").arg(workingDatabaseFile));
    if (!QDir().mkpath(backupsFolder))
        return failed(QStringLiteral("The backups folder \"%1\" could not be created.").arg(backupsFolder));
    const QString target = QDir(backupsFolder).filePath(BackupFileName(workingDatabaseFile, day));
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QString error;
    if (!DatabaseCopy::CopyDatabase(workingDatabaseFile, partial, &error) || !replaceFile(partial, target, &error)) {
        QFile::remove(partial);
        return failed(QStringLiteral("The backup failed: %1").arg(error));
    }
    return Outcome{true, QStringLiteral("The working database was backed up to \"%1\".").arg(target), target};
}

bool IsProgramDatabase(const QString& file, QString* why) {
    auto no = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return no(QStringLiteral("\"%1\" cannot be read.").arg(file));
    if (f.read(16) != QByteArray("SQLite format 3\0", 16))
        return no(QStringLiteral("\"%1\" is not a database file.").arg(file));
    f.close();
    TOdbcSession s;
    QString openError;
    if (!DatabaseCopy::OpenDatabaseFile(s, file, &openError))
        return no(QStringLiteral("\"%1\" cannot be opened: %2").arg(file, openError));
    const QVariant tables = s.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                                   "lower(name) IN ('meter', 'readcycle', 'readings')"));
    if (tables.toInt() != 3)
        return no(QStringLiteral("\"%1\" is not an Ohmix database (it lacks the meter, read cycle and readings tables).")
                      .arg(file));
    return true;
}

Outcome RestoreDatabase(const QString& chosenFile, const QString& workingDatabaseFile, const QString& backupsFolder,
                        const QDate& day) {
    if (!Backups::IsRestorableName(QFileInfo(chosenFile).fileName()))
        return failed(QStringLiteral("\"%1\" is not a backup file (its name has no \".bak\") nor a copy taken before "
                                     "an import.")
                          .arg(chosenFile));
    QString why;
    if (!IsProgramDatabase(chosenFile, &why))
        return failed(QStringLiteral("Nothing was restored: %1").arg(why));
    if (!QDir().mkpath(backupsFolder))
        return failed(QStringLiteral("The backups folder \"%1\" could not be created.").arg(backupsFolder));

    QString error;
    QString safety;
    if (QFileInfo::exists(workingDatabaseFile)) {
        safety = freeName(QDir(backupsFolder).filePath(
            day.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("_Ohmix.") +
            QFileInfo(workingDatabaseFile).fileName() + QStringLiteral(".before-restore.bak")));
        if (!DatabaseCopy::CopyDatabase(workingDatabaseFile, safety, &error))
            return failed(QStringLiteral("Nothing was restored: the working database could not be saved first: %1").arg(error));
    }
    // Copy next to the working file first, then swap it in: a failure half way leaves the
    // working database untouched.
    const QString incoming = workingDatabaseFile + QStringLiteral(".restoring");
    QFile::remove(incoming);
    if (!DatabaseCopy::CopyDatabase(chosenFile, incoming, &error) || !replaceFile(incoming, workingDatabaseFile, &error)) {
        QFile::remove(incoming);
        return failed(QStringLiteral("Nothing was restored: %1").arg(error));
    }
    QString message = QStringLiteral("\"%1\" was restored as the working database.").arg(QFileInfo(chosenFile).fileName());
    if (!safety.isEmpty())
        message += QStringLiteral("\r\nThe database it replaced was kept as \"%1\".").arg(safety);
    return Outcome{true, message, safety};
}

Outcome VacuumDatabase(TKorvelODBConnect& db) {
    // SQLite takes the word after VACUUM as a schema name, so the statement names none.
    if (!db.ExecDirect(QStringLiteral("VACUUM"), false))
        return failed(QStringLiteral("The database could not be rebuilt: %1")
                          .arg(db.Connected() ? db.LastError() : QStringLiteral("it is not connected.")));
    return Outcome{true, QStringLiteral("The database was rebuilt."), QString()};
}

Outcome PurgeReadCycle(TKorvelODBConnect& db, qint64 readCycleId) {
    TOdbcSession s(db);
    if (!s.isOpen() || !s.begin())
        return failed(QStringLiteral("The database could not be opened: %1").arg(s.lastError()));
    const qint64 count = s.value(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = ?"), {readCycleId}).toLongLong();
    if (!s.exec(QStringLiteral("DELETE FROM readings WHERE periodId = ?"), {readCycleId}) ||
        !s.exec(QStringLiteral("UPDATE readCycle SET recsImported = 0 WHERE id = ?"), {readCycleId}) || !s.commit())
        return failed(QStringLiteral("The readings could not be purged: %1").arg(s.lastError()));
    return Outcome{true, QStringLiteral("%1 reading(s) purged.").arg(count), QString()};
}

Outcome DeleteMeter(TKorvelODBConnect& db, qint64 meterId) {
    TOdbcSession s(db);
    if (!s.isOpen() || !s.begin())
        return failed(QStringLiteral("The database could not be opened: %1").arg(s.lastError()));
    // Readings are removed by meter and by the meter's read cycles, so none is left pointing at them.
    const bool ok =
        s.exec(QStringLiteral("DELETE FROM readings WHERE meterId = ? OR periodId IN (SELECT id FROM readCycle WHERE nmiId = ?)"),
               {meterId, meterId}) &&
        s.exec(QStringLiteral("DELETE FROM readCycle WHERE nmiId = ?"), {meterId}) &&
        s.exec(QStringLiteral("DELETE FROM meter WHERE id = ?"), {meterId}) && s.commit();
    if (!ok)
        return failed(QStringLiteral("The meter could not be deleted; nothing was changed: %1").arg(s.lastError()));
    return Outcome{true, QStringLiteral("The meter and its readings and read cycles were deleted."), QString()};
}

}  // namespace Maintenance
