#pragma once

#include "framework/KorvelMessages.h"

#include <QDateTime>
#include <QLockFile>
#include <QString>

// Keeps the work that replaces or rewrites a whole database (backup, restore, vacuum, import) from
// running twice at once on the databases of one folder, in this process or in another program
// (the desktop program and ohmix-cli alike): a lock file, "Ohmix.lock", in the folder of the
// database's real path (a database reached through a symbolic link takes the lock of the file
// the link names). A lock left behind by a program of this machine that has ended (killed,
// crashed) is taken over; a lock is never taken over from a program that still runs, however long
// its work takes. A lock whose program cannot be known (an empty or damaged lock file, one made on
// another machine) is not taken over either: it is told as possibly left over, and the user may
// clear it (ClearLeftOver).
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

    // Why tryLock failed: who holds the lock file, since when, or that it may be left over; or
    // that the lock file cannot be made. It names the lock file.
    QString busyText() const { return m_busyText; }
    QString lockFileName() const { return m_fileName; }

    static inline const QString FileName = QStringLiteral("Ohmix.lock");
    static inline const QString Caption = QStringLiteral("Database Lock");

    // What the lock file of a database tells about its holder.
    struct Holder {
        enum class State {
            Free,    // no lock file, or one of an ended program of this machine (taken over)
            Running, // a program of this machine that runs holds it
            Unknown  // its program cannot be known: possibly left over
        };
        State state = State::Free;
        QString lockFile;
        QDateTime made;  // when the lock file was written
        QString program; // as the lock file names it; empty when it names none
        qint64 pid = 0;
        QString host; // the machine it names; empty when it names none
    };
    static Holder Inspect(const QString& databaseFile);
    // The lock file of a database: "Ohmix.lock" in the folder of the database's real path.
    static QString LockFileOf(const QString& databaseFile);

    // The question asked before work that needs the lock, when the lock may be left over (Unknown);
    // a result without text otherwise.
    static TResult ClearQuestion(const QString& databaseFile);
    // Removes a lock whose program cannot be known. A lock that a running program holds (named in
    // the lock file, or holding the file itself open and locked) is not removed: an error says so.
    static TResult ClearLeftOver(const QString& databaseFile);

private:
    QString m_fileName;
    QLockFile m_lock;
    QString m_busyText;
};
