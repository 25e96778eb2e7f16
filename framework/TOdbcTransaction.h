#pragma once

#include <QString>

class TOdbcSession;

// A transaction that lasts as long as its scope: begun on construction, rolled back on
// destruction unless committed. Inside a session that already has a transaction open it is a
// savepoint of that transaction, so that a step can undo its own statements while the outer
// work goes on; savepoints nest.
//
//     TOdbcTransaction tx(session);
//     if (!tx.isActive() || !session.exec(...) || !tx.commit())
//         return failure(session.lastError());   // rolled back when tx leaves the scope
class TOdbcTransaction {
public:
    explicit TOdbcTransaction(TOdbcSession& session);
    ~TOdbcTransaction();
    TOdbcTransaction(const TOdbcTransaction&) = delete;
    TOdbcTransaction& operator=(const TOdbcTransaction&) = delete;

    // Begun and neither committed nor rolled back yet. False when the begin itself failed
    // (the session's lastError says why).
    bool isActive() const { return m_active; }
    // Makes the work permanent (a savepoint: part of the outer transaction). False when the
    // database refused; the work is then rolled back.
    bool commit();
    // Undoes the work now; the destructor does the same for a transaction left uncommitted.
    bool rollback();
    // True when this is a savepoint inside an outer transaction.
    bool isSavepoint() const { return !m_savepoint.isEmpty(); }

private:
    TOdbcSession& m_session;
    QString m_savepoint; // empty for the outermost transaction
    bool m_active = false;
};
