#include "core/Maintenance.h"

#include "core/Backups.h"
#include "core/DatabaseCopy.h"
#include "core/DatabaseLock.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Maintenance {
namespace {

Outcome failed(const QString& message) {
    return Outcome{false, message, QString()};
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

QString freeName(const QString& wanted) {
    if (!QFileInfo::exists(wanted))
        return wanted;
    for (int i = 1;; ++i) {
        const QString name = QStringLiteral("%1.%2").arg(wanted).arg(i);
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

QString BackupFileName(const QString& workingDatabaseFile, const QDate& day) {
    return day.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("_Ohmix.") +
           QFileInfo(workingDatabaseFile).fileName() + QStringLiteral(".bak");
}

Outcome BackupDatabase(const QString& workingDatabaseFile, const QString& backupsFolder, const QDate& day) {
    if (!QFileInfo::exists(workingDatabaseFile))
        return failed(QStringLiteral("There is no working database to back up (\"%1\" does not exist).")
                          .arg(workingDatabaseFile));
    DatabaseLock lock(workingDatabaseFile);
    if (!lock.tryLock())
        return failed(QStringLiteral("Nothing was backed up. %1").arg(lock.busyText()));
    // A working database that is not sound must not take the place of a good backup.
    const QString wrong = CheckProgramDatabase(workingDatabaseFile);
    if (!wrong.isEmpty())
        return failed(
            QStringLiteral("Nothing was backed up: %1\r\nThe backups were left as they were.").arg(wrong));
    if (!QDir().mkpath(backupsFolder))
        return failed(QStringLiteral("The backups folder \"%1\" could not be created.").arg(backupsFolder));
    const QString target = QDir(backupsFolder).filePath(BackupFileName(workingDatabaseFile, day));
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QString error;
    if (!DatabaseCopy::CopyDatabase(workingDatabaseFile, partial, &error)) {
        QFile::remove(partial);
        return failed(QStringLiteral("The backup failed: %1").arg(error));
    }
    const QString copyWrong = CheckProgramDatabase(partial);
    if (!copyWrong.isEmpty() || !replaceFile(partial, target, &error)) {
        QFile::remove(partial);
        return failed(QStringLiteral("The backup failed: %1").arg(copyWrong.isEmpty() ? error : copyWrong));
    }
    return Outcome{true, QStringLiteral("The working database was backed up to \"%1\".").arg(target), target};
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
    QString openError;
    if (!DatabaseCopy::OpenDatabaseFile(s, file, &openError))
        return QStringLiteral("\"%1\" cannot be opened: %2").arg(file, openError);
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

bool IsProgramDatabase(const QString& file, QString* why) {
    const QString wrong = CheckProgramDatabase(file);
    if (why)
        *why = wrong;
    return wrong.isEmpty();
}

Outcome RestoreDatabase(const QString& chosenFile, const QString& workingDatabaseFile,
                        const QString& backupsFolder, const QDate& day) {
    if (!Backups::IsRestorableName(QFileInfo(chosenFile).fileName()))
        return failed(
            QStringLiteral("\"%1\" is not a backup file (its name has no \".bak\") nor a copy taken before "
                           "an import.")
                .arg(chosenFile));
    QDir().mkpath(QFileInfo(workingDatabaseFile).absolutePath()); // the lock file's folder
    DatabaseLock lock(workingDatabaseFile);
    if (!lock.tryLock())
        return failed(QStringLiteral("Nothing was restored. %1").arg(lock.busyText()));
    const QString wrong = CheckProgramDatabase(chosenFile);
    if (!wrong.isEmpty())
        return failed(QStringLiteral("Nothing was restored: %1").arg(wrong));
    if (!QDir().mkpath(backupsFolder))
        return failed(QStringLiteral("The backups folder \"%1\" could not be created.").arg(backupsFolder));

    QString error;
    QString safety;
    bool safetyAsIs = false;
    if (QFileInfo::exists(workingDatabaseFile)) {
        safety = freeName(
            QDir(backupsFolder)
                .filePath(day.toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("_Ohmix.") +
                          QFileInfo(workingDatabaseFile).fileName() + QStringLiteral(".before-restore.bak")));
        // A damaged working database (the usual reason to restore) cannot be copied through the
        // database; its bytes are kept as they are instead.
        if (!DatabaseCopy::CopyDatabase(workingDatabaseFile, safety, &error)) {
            safetyAsIs = QFile::copy(workingDatabaseFile, safety);
            if (!safetyAsIs) {
                QFile::remove(safety);
                return failed(
                    QStringLiteral("Nothing was restored: the working database could not be saved first: %1")
                        .arg(error));
            }
        }
    }
    // Copy next to the working file first, brought up to this version's schema, then swap it in:
    // a failure half way leaves the working database untouched.
    const QString incoming = workingDatabaseFile + QStringLiteral(".restoring");
    QFile::remove(incoming);
    bool ready = DatabaseCopy::CopyDatabase(chosenFile, incoming, &error);
    if (ready) {
        TOdbcSession s;
        ready = DatabaseCopy::OpenDatabaseFile(s, incoming, &error) &&
                ApplySchema(s, SchemaKind::MeterReadings, &error);
    }
    if (!ready || !replaceFile(incoming, workingDatabaseFile, &error)) {
        QFile::remove(incoming);
        return failed(QStringLiteral("Nothing was restored: %1").arg(error));
    }
    QString message =
        QStringLiteral("\"%1\" was restored as the working database.").arg(QFileInfo(chosenFile).fileName());
    if (!safety.isEmpty())
        message +=
            QStringLiteral("\r\nThe database it replaced was kept as \"%1\"%2.")
                .arg(safety, safetyAsIs
                                 ? QStringLiteral(" (as it was, for it could not be read as a database)")
                                 : QString());
    return Outcome{true, message, safety};
}

Outcome VacuumDatabase(TKorvelODBConnect& db) {
    auto notRebuilt = [](const QString& why) {
        return failed(QStringLiteral("The database could not be rebuilt: %1").arg(why));
    };
    if (!db.Connected())
        return notRebuilt(QStringLiteral("it is not connected."));
    const QString file = db.DatabaseFile();
    DatabaseLock lock(file);
    if (!file.isEmpty() && QFileInfo::exists(file) && !lock.tryLock())
        return failed(QStringLiteral("The database was not rebuilt. %1").arg(lock.busyText()));
    TOdbcSession s(db);
    if (!s.isOpen())
        return notRebuilt(s.lastError());
    // SQLite takes the word after VACUUM as a schema name, so the statement names none.
    if (!s.exec(QStringLiteral("VACUUM")))
        return notRebuilt(s.lastError());
    return Outcome{true, QStringLiteral("The database was rebuilt."), QString()};
}

Outcome PurgeReadCycle(TKorvelODBConnect& db, qint64 readCycleId) {
    TOdbcSession s(db);
    if (!s.isOpen() || !s.begin())
        return failed(QStringLiteral("The database could not be opened: %1").arg(s.lastError()));
    const qint64 count =
        s.value(QStringLiteral("SELECT COUNT(*) FROM readings WHERE periodId = ?"), {readCycleId})
            .toLongLong();
    if (!s.exec(QStringLiteral("DELETE FROM readings WHERE periodId = ?"), {readCycleId}) ||
        !s.exec(QStringLiteral("UPDATE readCycle SET recsImported = 0 WHERE id = ?"), {readCycleId}) ||
        !s.commit())
        return failed(QStringLiteral("The readings could not be purged: %1").arg(s.lastError()));
    return Outcome{true, QStringLiteral("%1 reading(s) purged.").arg(count), QString()};
}

Outcome DeleteMeter(TKorvelODBConnect& db, qint64 meterId) {
    TOdbcSession s(db);
    if (!s.isOpen() || !s.begin())
        return failed(QStringLiteral("The database could not be opened: %1").arg(s.lastError()));
    // Readings are removed by meter and by the meter's read cycles, so none is left pointing at them.
    const bool ok = s.exec(QStringLiteral("DELETE FROM readings WHERE meterId = ? OR periodId IN (SELECT id "
                                          "FROM readCycle WHERE nmiId = ?)"),
                           {meterId, meterId}) &&
                    s.exec(QStringLiteral("DELETE FROM readCycle WHERE nmiId = ?"), {meterId}) &&
                    s.exec(QStringLiteral("DELETE FROM meter WHERE id = ?"), {meterId}) && s.commit();
    if (!ok)
        return failed(
            QStringLiteral("The meter could not be deleted; nothing was changed: %1").arg(s.lastError()));
    return Outcome{true, QStringLiteral("The meter and its readings and read cycles were deleted."),
                   QString()};
}

} // namespace Maintenance
