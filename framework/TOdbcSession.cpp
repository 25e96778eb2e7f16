#include "framework/TKorvelODBConnect.h"

#include "framework/OdbcText.h"

namespace {

QVariantList fetchRow(SQLHSTMT stmt, SQLSMALLINT columns, const std::vector<SQLSMALLINT>& types) {
    QVariantList row;
    row.reserve(columns);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLLEN indicator = 0;
        switch (types[size_t(c - 1)]) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
        case SQL_BIT: {
            SQLBIGINT v = 0;
            SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_SBIGINT, &v, 0, &indicator);
            row << (indicator == SQL_NULL_DATA ? QVariant() : QVariant(qint64(v)));
            break;
        }
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            double v = 0;
            SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_DOUBLE, &v, 0, &indicator);
            row << (indicator == SQL_NULL_DATA ? QVariant() : QVariant(v));
            break;
        }
        default: {
            // Text of any length.
            bool isNull = false;
            const QString text = ReadWholeText(stmt, SQLUSMALLINT(c), &isNull);
            row << (isNull ? QVariant() : QVariant(text));
            break;
        }
        }
    }
    return row;
}

bool runQuery(SQLHSTMT stmt, const std::function<bool(const QVariantList& row)>& onRow) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    std::vector<SQLSMALLINT> types(size_t(columns), SQL_VARCHAR);
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeColW(stmt, SQLUSMALLINT(c), name, 256, &nameLength, &types[size_t(c - 1)], &size,
                        &decimals, &nullable);
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!OdbcOk(rc))
            return false;
        if (onRow && !onRow(fetchRow(stmt, columns, types)))
            break;
    }
    return true;
}

// What reaches the driver for a value: a number as written as a double (an empty one as NULL,
// one that is no number, never built by this program, as its text); anything else as it is.
QVariant boundForm(const QVariant& v) {
    static const int numberType = qMetaTypeId<TSqlNumber>();
    if (v.typeId() != numberType)
        return v;
    const QString text = v.value<TSqlNumber>().text;
    if (text.trimmed().isEmpty())
        return QVariant();
    bool isNumber = false;
    const double d = text.toDouble(&isNumber);
    return isNumber ? QVariant(d) : QVariant(text);
}

} // namespace

QString VariantText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

// ---------------------------------------------------------------------------------------------

TOdbcStatement::TOdbcStatement(TOdbcStatement&& other) noexcept {
    *this = std::move(other);
}

TOdbcStatement& TOdbcStatement::operator=(TOdbcStatement&& other) noexcept {
    if (this != &other) {
        if (m_stmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = SQL_NULL_HSTMT;
        m_lastError = std::move(other.m_lastError);
    }
    return *this;
}

TOdbcStatement::~TOdbcStatement() {
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

bool TOdbcStatement::bindAndExecute(const QVariantList& params) {
    m_lastError.clear();
    if (m_stmt == SQL_NULL_HSTMT) {
        m_lastError = QStringLiteral("The statement was not prepared.");
        return false;
    }
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
    // Buffers are sized up front so that the bound addresses stay valid until execution.
    const size_t n = size_t(params.size());
    m_texts.assign(n, std::u16string());
    m_ints.assign(n, 0);
    m_doubles.assign(n, 0.0);
    m_indicators.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const QVariant value = boundForm(params[qsizetype(i)]);
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        const int type = value.typeId();
        SQLRETURN rc;
        if (value.isNull() || !value.isValid()) {
            m_indicators[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr,
                                  0, &m_indicators[i]);
        } else if (type == QMetaType::Bool || type == QMetaType::Int || type == QMetaType::UInt ||
                   type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Long ||
                   type == QMetaType::Short) {
            m_ints[i] = value.toLongLong();
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                  &m_ints[i], 0, &m_indicators[i]);
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            m_doubles[i] = value.toDouble();
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &m_doubles[i], 0, &m_indicators[i]);
        } else {
            const QString text =
                type == QMetaType::QDate ? KorvelSql::DateToSqlString(value.toDate()) : value.toString();
            m_texts[i] = text.toStdU16String();
            m_indicators[i] = SQLLEN(m_texts[i].size() * sizeof(char16_t));
            rc = SQLBindParameter(m_stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  std::max<SQLULEN>(1, m_texts[i].size()), 0, m_texts[i].data(),
                                  m_indicators[i], &m_indicators[i]);
        }
        if (!OdbcOk(rc)) {
            m_lastError = OdbcDiagnostics(SQL_HANDLE_STMT, m_stmt).trimmed();
            return false;
        }
    }
    const SQLRETURN rc = SQLExecute(m_stmt);
    if (OdbcOk(rc) || rc == SQL_NO_DATA)
        return true;
    m_lastError = OdbcDiagnostics(SQL_HANDLE_STMT, m_stmt).trimmed();
    return false;
}

bool TOdbcStatement::exec(const QVariantList& params) {
    const bool ok = bindAndExecute(params);
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    return ok;
}

bool TOdbcStatement::query(const QVariantList& params,
                           const std::function<bool(const QVariantList& row)>& onRow) {
    if (!bindAndExecute(params))
        return false;
    const bool ok = runQuery(m_stmt, onRow);
    if (!ok)
        m_lastError = OdbcDiagnostics(SQL_HANDLE_STMT, m_stmt).trimmed();
    SQLFreeStmt(m_stmt, SQL_CLOSE);
    return ok;
}

// ---------------------------------------------------------------------------------------------

TOdbcSession::~TOdbcSession() {
    close();
}

bool TOdbcSession::open(TKorvelODBConnect& source) {
    if (!source.Connected()) {
        m_lastError = QStringLiteral("Not connected to the database.");
        return false;
    }
    const QString text = source.ConnectText();
    if (text.isEmpty() || text == QLatin1String("DSN=;")) {
        m_lastError =
            source.DSNLessConnection()
                ? QStringLiteral("No usable connection string.")
                : QStringLiteral("The data source \"%1\" is not registered.").arg(source.DatasourceName());
        return false;
    }
    return open(text);
}

bool TOdbcSession::open(const QString& connectText) {
    close();
    m_lastError.clear();
    if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
        m_lastError = QStringLiteral("The ODBC driver manager could not be started.");
        m_env = SQL_NULL_HENV;
        return false;
    }
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
        m_lastError = OdbcDiagnostics(SQL_HANDLE_ENV, m_env).trimmed();
        m_dbc = SQL_NULL_HDBC;
        close();
        return false;
    }
    const SQLRETURN rc = OdbcDriverConnect(m_dbc, NoCreateConnectText(connectText), SQL_DRIVER_NOPROMPT);
    if (!OdbcOk(rc)) {
        m_lastError = MissingDatabaseText(connectText);
        if (m_lastError.isEmpty())
            m_lastError = OdbcDiagnostics(SQL_HANDLE_DBC, m_dbc).trimmed();
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
        close();
        return false;
    }
    return true;
}

void TOdbcSession::close() {
    if (m_dbc != SQL_NULL_HDBC) {
        if (m_inTransaction)
            rollback();
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
    }
    if (m_env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
        m_env = SQL_NULL_HENV;
    }
    m_inTransaction = false;
    m_savepointCount = 0;
}

// Transactions are opened with explicit statements: the data sources are registered with the
// driver's NoTXN option, under which the driver ignores the auto-commit switch.
bool TOdbcSession::begin() {
    if (m_inTransaction)
        return true;
    if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    m_inTransaction = true;
    return true;
}

bool TOdbcSession::commit() {
    if (!m_inTransaction)
        return true;
    if (!exec(QStringLiteral("COMMIT")))
        return false;
    m_inTransaction = false;
    return true;
}

bool TOdbcSession::rollback() {
    if (!m_inTransaction)
        return true;
    const QString previousError = m_lastError;
    const bool ok = exec(QStringLiteral("ROLLBACK"));
    m_inTransaction = false;
    if (ok)
        m_lastError = previousError;
    return ok;
}

QString TOdbcSession::pushSavepoint() {
    if (!m_inTransaction)
        return {};
    const QString name = QStringLiteral("scope%1").arg(++m_savepointCount);
    if (!exec(QStringLiteral("SAVEPOINT ") + name))
        return {};
    return name;
}

bool TOdbcSession::releaseSavepoint(const QString& name) {
    return m_inTransaction && exec(QStringLiteral("RELEASE ") + name);
}

bool TOdbcSession::rollbackToSavepoint(const QString& name) {
    if (!m_inTransaction)
        return false;
    const QString previousError = m_lastError;
    const bool ok = exec(QStringLiteral("ROLLBACK TO ") + name) && exec(QStringLiteral("RELEASE ") + name);
    if (ok)
        m_lastError = previousError;
    return ok;
}

bool TOdbcSession::exec(const QString& sql, const QVariantList& params) {
    TOdbcStatement stmt = prepare(sql);
    if (!stmt.isValid())
        return false;
    if (!stmt.exec(params)) {
        m_lastError = stmt.lastError();
        return false;
    }
    return true;
}

bool TOdbcSession::query(const QString& sql, const QVariantList& params,
                         const std::function<bool(const QVariantList& row)>& onRow) {
    TOdbcStatement stmt = prepare(sql);
    if (!stmt.isValid())
        return false;
    if (!stmt.query(params, onRow)) {
        m_lastError = stmt.lastError();
        return false;
    }
    return true;
}

std::vector<QVariantList> TOdbcSession::rows(const QString& sql, const QVariantList& params) {
    std::vector<QVariantList> out;
    query(sql, params, [&out](const QVariantList& row) {
        out.push_back(row);
        return true;
    });
    return out;
}

QVariant TOdbcSession::value(const QString& sql, const QVariantList& params) {
    QVariant result;
    query(sql, params, [&result](const QVariantList& row) {
        if (!row.isEmpty())
            result = row.first();
        return false;
    });
    return result;
}

TOdbcStatement TOdbcSession::prepare(const QString& sql) {
    TOdbcStatement stmt;
    if (m_dbc == SQL_NULL_HDBC) {
        m_lastError = QStringLiteral("Not connected to the database.");
        return stmt;
    }
    if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt.m_stmt))) {
        m_lastError = OdbcDiagnostics(SQL_HANDLE_DBC, m_dbc).trimmed();
        stmt.m_stmt = SQL_NULL_HSTMT;
        return stmt;
    }
    if (!OdbcOk(OdbcPrepare(stmt.m_stmt, sql))) {
        m_lastError = OdbcDiagnostics(SQL_HANDLE_STMT, stmt.m_stmt).trimmed();
        SQLFreeHandle(SQL_HANDLE_STMT, stmt.m_stmt);
        stmt.m_stmt = SQL_NULL_HSTMT;
    }
    return stmt;
}
