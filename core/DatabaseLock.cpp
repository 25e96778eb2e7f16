#include "core/DatabaseLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool processRuns(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

DatabaseLock::Holder inspectLockFile(const QString& lockFile) {
    DatabaseLock::Holder h;
    h.lockFile = lockFile;
    const QFileInfo info(lockFile);
    if (!info.exists())
        return h;
    h.made = info.lastModified();
    qint64 pid = 0;
    QString host, program;
    if (QLockFile(lockFile).getLockInfo(&pid, &host, &program)) {
        h.pid = pid;
        h.host = host;
        h.program = program;
        if (host.isEmpty() || host == QSysInfo::machineHostName()) {
            h.state =
                processRuns(pid) ? DatabaseLock::Holder::State::Running : DatabaseLock::Holder::State::Free;
            return h;
        }
    }
    h.state = DatabaseLock::Holder::State::Unknown;
    return h;
}

QString whenText(const DatabaseLock::Holder& h) {
    return h.made.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString programText(const DatabaseLock::Holder& h) {
    if (h.program.isEmpty() && h.pid <= 0)
        return QStringLiteral("an unknown program");
    QString text = QStringLiteral("%1 (process %2)")
                       .arg(h.program.isEmpty() ? QStringLiteral("a program") : h.program)
                       .arg(h.pid);
    if (!h.host.isEmpty() && h.host != QSysInfo::machineHostName())
        text += QStringLiteral(" on the computer \"%1\"").arg(h.host);
    return text;
}

// Why the program of a lock cannot be known.
QString unknownBecause(const DatabaseLock::Holder& h) {
    if (h.program.isEmpty() && h.pid <= 0)
        return QStringLiteral("the file does not say which program made it");
    return QStringLiteral("a program on another computer cannot be asked whether it still runs");
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

QString DatabaseLock::LockFileOf(const QString& databaseFile) {
    const QFileInfo info(databaseFile);
    const QString real = info.canonicalFilePath(); // follows links; empty when the file is missing
    QString folder =
        real.isEmpty() ? QFileInfo(info.absolutePath()).canonicalFilePath() : QFileInfo(real).absolutePath();
    if (folder.isEmpty())
        folder = info.absolutePath();
    return QDir(folder).filePath(FileName);
}

DatabaseLock::DatabaseLock(const QString& databaseFile)
    : m_fileName(LockFileOf(databaseFile)), m_lock(m_fileName) {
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
    if (m_lock.error() != QLockFile::LockFailedError) {
        m_busyText =
            QStringLiteral("The database cannot be locked for this work: the lock file \"%1\" cannot be "
                           "made.")
                .arg(shownPath(m_fileName));
        return false;
    }
    const Holder h = inspectLockFile(m_fileName);
    if (h.state == Holder::State::Running)
        m_busyText =
            QStringLiteral("The database is busy: %1 took its lock file \"%2\" on %3 and is backing it "
                           "up, restoring, rebuilding or importing into it. Try again when it has "
                           "finished.")
                .arg(programText(h), shownPath(m_fileName), whenText(h));
    else
        m_busyText =
            QStringLiteral("The database is locked by the lock file \"%1\", made on %2 by %3; %4. It may "
                           "be left over from an Ohmix program that ended without removing it. If no "
                           "other Ohmix program is working on this database, clear the lock "
                           "(ohmix-cli unlock --yes; the desktop program offers to clear it).")
                .arg(shownPath(m_fileName), whenText(h), programText(h), unknownBecause(h));
    return false;
}

void DatabaseLock::unlock() {
    if (m_lock.isLocked())
        m_lock.unlock();
}

DatabaseLock::Holder DatabaseLock::Inspect(const QString& databaseFile) {
    return inspectLockFile(LockFileOf(databaseFile));
}

TResult DatabaseLock::ClearQuestion(const QString& databaseFile) {
    const Holder h = Inspect(databaseFile);
    if (h.state != Holder::State::Unknown)
        return TResult::Done();
    return TResult::Question(
        QStringLiteral(
            "The database \"%1\" is locked by the lock file \"%2\", made on %3 by %4; %5. It may be "
            "left over from an Ohmix program that ended without removing it.\r\n\r\n"
            "Clear the lock? Answer Yes only when no other Ohmix program is working on this "
            "database.")
            .arg(shownPath(databaseFile), shownPath(h.lockFile), whenText(h), programText(h),
                 unknownBecause(h)),
        Caption);
}

TResult DatabaseLock::ClearLeftOver(const QString& databaseFile) {
    const Holder h = Inspect(databaseFile);
    const QString shown = shownPath(h.lockFile);
    if (!QFileInfo::exists(h.lockFile))
        return TResult::Done(
            QStringLiteral("There is no lock file \"%1\": the database is not locked.").arg(shown), Caption);
    if (h.state == Holder::State::Running)
        return TResult::Error(
            QStringLiteral("The lock file \"%1\" was not cleared: %2 holds it and still runs.")
                .arg(shown, programText(h)),
            Caption);
    // A program that is writing its lock, or one that runs on this machine with a damaged lock file,
    // holds the file locked itself.
    const QByteArray name = QFile::encodeName(h.lockFile);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return TResult::Error(
            QStringLiteral("The lock file \"%1\" was not cleared: a program that runs holds it.").arg(shown),
            Caption);
    }
    const bool removed = ::unlink(name.constData()) == 0 || errno == ENOENT;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!removed)
        return TResult::Error(QStringLiteral("The lock file \"%1\" could not be removed: %2")
                                  .arg(shown, QString::fromLocal8Bit(std::strerror(error))),
                              Caption);
    return TResult::Done(QStringLiteral("The lock file \"%1\" was cleared.").arg(shown), Caption);
}
