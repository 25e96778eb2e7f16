#include "framework/TOdbcTransaction.h"

#include "framework/TKorvelODBConnect.h"

TOdbcTransaction::TOdbcTransaction(TOdbcSession& session) : m_session(session) {
    if (!m_session.isOpen())
        return;
    if (m_session.inTransaction()) {
        m_savepoint = m_session.pushSavepoint();
        m_active = !m_savepoint.isEmpty();
    } else {
        m_active = m_session.begin();
    }
}

TOdbcTransaction::~TOdbcTransaction() {
    if (m_active)
        rollback();
}

bool TOdbcTransaction::commit() {
    if (!m_active)
        return false;
    const bool ok = isSavepoint() ? m_session.releaseSavepoint(m_savepoint) : m_session.commit();
    if (!ok) {
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

bool TOdbcTransaction::rollback() {
    if (!m_active)
        return false;
    m_active = false;
    return isSavepoint() ? m_session.rollbackToSavepoint(m_savepoint) : m_session.rollback();
}
