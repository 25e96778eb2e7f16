#include "core/DatabaseLock.h"

#include <QDir>
#include <QFileInfo>

DatabaseLock::DatabaseLock(const QString& databaseFile)
    : m_fileName(QFileInfo(databaseFile).absoluteDir().filePath(FileName)), m_lock(m_fileName) {
    // An import of many years of readings may hold the lock for minutes: a lock counts as left
    // behind only when the program that took it no longer runs, never by its age.
    m_lock.setStaleLockTime(0);
}

DatabaseLock::~DatabaseLock() {
    unlock();
}

bool DatabaseLock::tryLock() {
    m_busyText.clear();
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return true;
    if (m_lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, program;
        QString holder;
        if (m_lock.getLockInfo(&pid, &host, &program))
            holder = QStringLiteral(" (%1, process %2)")
                         .arg(program.isEmpty() ? QStringLiteral("?") : program)
                         .arg(pid);
        m_busyText =
            QStringLiteral("The database is busy: another Ohmix program%1 is backing it up, restoring, "
                           "rebuilding or importing into it. Try again when it has finished.")
                .arg(holder);
    } else {
        m_busyText =
            QStringLiteral("The database cannot be locked for this work: the lock file \"%1\" cannot be "
                           "made.")
                .arg(QDir::toNativeSeparators(m_fileName));
    }
    return false;
}

void DatabaseLock::unlock() {
    if (m_lock.isLocked())
        m_lock.unlock();
}
