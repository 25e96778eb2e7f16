#pragma once

#include <QLockFile>
#include <QString>

// Keeps the work that replaces or rewrites a whole database (backup, restore, vacuum, import) from
// running twice at once on the databases of one folder, in this process or in another program
// (the desktop program and ohmix-cli alike): a lock file, "Ohmix.lock", in the database's folder.
// A lock left behind by a program that has ended (killed, crashed) is taken over; a lock is never
// taken over from a program that still runs, however long its work takes.
class DatabaseLock {
public:
    explicit DatabaseLock(const QString& databaseFile);
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock(); // releases the lock

    // Takes the lock unless another holder has it. False with the reason in busyText().
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_lock.isLocked(); }

    // Why tryLock failed: the database is busy (who holds it), or the lock file cannot be made.
    QString busyText() const { return m_busyText; }
    QString lockFileName() const { return m_fileName; }

    static inline const QString FileName = QStringLiteral("Ohmix.lock");

private:
    QString m_fileName;
    QLockFile m_lock;
    QString m_busyText;
};
