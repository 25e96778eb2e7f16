#include "framework/TKorvelODBConnect.h"

#include "framework/OdbcConfig.h"
#include "framework/OdbcText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstdlib>
#include <functional>

namespace {
constexpr SQLLEN kTextBufferBytes = 1024; // at most 511 characters of a text value arrive
constexpr int kDiagBufferChars = 512;

// Whether a rejected statement only tried to create what exists already.
bool isCreateOfExisting(const QString& sql, const QString& diagnostics) {
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(TABLE|INDEX|UNIQUE\\s+INDEX|VIEW)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return create.match(sql).hasMatch() &&
           diagnostics.contains(QLatin1String("already exists"), Qt::CaseInsensitive);
}

// Calls onSource(name, description) for every data source the driver manager lists, until it
// returns false.
void forEachDataSource(const std::function<bool(const QString& name, const QString& description)>& onSource) {
    SQLHENV env = SQL_NULL_HENV;
    if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR description[256];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (OdbcOk(SQLDataSourcesW(env, direction, name, SQL_MAX_DSN_LENGTH + 1, &nameLength, description, 256,
                                  &descriptionLength))) {
        direction = SQL_FETCH_NEXT;
        if (!onSource(FromWide(name), FromWide(description)))
            break;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The driver of a user data source: the data source list's value first; unixODBC keeps the driver
// inside the section as well.
QString dataSourceDriver(const QString& name) {
    const QString listed = OdbcConfig::UserValue(QStringLiteral("ODBC Data Sources"), name);
    return listed.isEmpty() ? OdbcConfig::UserValue(name, QStringLiteral("Driver")) : listed;
}

// The key=value pairs of a connection text, keys in lower case; a value in braces may hold ";".
QMap<QString, QString> connectValues(const QString& text) {
    QMap<QString, QString> values;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype equals = text.indexOf(u'=', i);
        if (equals < 0)
            break;
        const QString key = text.mid(i, equals - i).trimmed().toLower();
        qsizetype end;
        QString value;
        if (equals + 1 < text.size() && text.at(equals + 1) == u'{') {
            const qsizetype close = text.indexOf(u'}', equals + 2);
            end = close < 0 ? text.size() : close + 1;
            value = text.mid(equals + 2, end - equals - 3);
            end = text.indexOf(u';', end);
        } else {
            end = text.indexOf(u';', equals + 1);
            value = text.mid(equals + 1, (end < 0 ? text.size() : end) - equals - 1).trimmed();
        }
        if (!key.isEmpty() && !values.contains(key))
            values.insert(key, value);
        if (end < 0)
            break;
        i = end + 1;
    }
    return values;
}

// A value of a data source, from the user's data sources or else the machine's.
QString dataSourceValue(const QString& dataSource, const QString& key) {
    const QString user = OdbcConfig::UserValue(dataSource, key);
    return user.isEmpty() ? OdbcConfig::Value(OdbcConfig::Scope::System, dataSource, key) : user;
}

struct SqliteTarget {
    bool sqlite = false; // the text is for the SQLite driver
    QString file;        // the database file it opens, empty when it names none
};

SqliteTarget sqliteTarget(const QString& connectText) {
    const QMap<QString, QString> values = connectValues(connectText);
    const QString dataSource = values.value(QStringLiteral("dsn"));
    QString driver = values.value(QStringLiteral("driver"));
    if (driver.isEmpty() && !dataSource.isEmpty())
        driver = dataSourceValue(dataSource, QStringLiteral("Driver"));
    SqliteTarget target;
    target.sqlite = driver.contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
    if (!target.sqlite)
        return target;
    target.file = values.value(QStringLiteral("database"));
    if (target.file.isEmpty() && !dataSource.isEmpty())
        target.file = dataSourceValue(dataSource, QStringLiteral("Database"));
    if (target.file == QLatin1String(":memory:"))
        target.file.clear();
    return target;
}

// The date of a stored date text, "yyyy/MM/dd" or "yyyy-MM-dd" with or without a time after it.
// The driver does not convert these texts to a date structure reliably.
QDate storedDate(const QString& text) {
    const QString day = text.trimmed().left(10);
    const QDate d = KorvelSql::DateFromSqlString(day);
    return d.isValid() ? d : QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QString OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    QString text;
    if (handle == SQL_NULL_HANDLE)
        return text;
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR message[kDiagBufferChars] = {0};
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(handleType, handle, rec, state, &native, message, kDiagBufferChars, &length);
        if (!OdbcOk(rc))
            break;
        text += FromWide(state) + QStringLiteral(" : ") + QString::number(native) + FromWide(message) +
                QStringLiteral("\r\n\r\n");
    }
    return text;
}

TKorvelODBConnect::TKorvelODBConnect(QObject* parent) : QObject(parent) {
    m_userName = QString::fromLocal8Bit(qgetenv("USER"));
    if (m_userName.isEmpty())
        m_userName = QString::fromLocal8Bit(qgetenv("LOGNAME"));
}

TKorvelODBConnect::~TKorvelODBConnect() = default;

QString TKorvelODBConnect::ServerName() const {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? m_serverName : host;
}

void TKorvelODBConnect::setDatasourceName(const QString& name) {
    if (name != m_datasourceName)
        m_datasourceName = name;
    m_driver = dataSourceDriver(name);
    m_fileDbPath = OdbcConfig::UserValue(name, QStringLiteral("DBQ"));
    m_databaseName = OdbcConfig::UserValue(name, QStringLiteral("Database"));
    if (m_driver.contains(QLatin1String("MySQL")))
        m_databaseType = dbTypes::mysql;
    else if (m_driver.contains(QLatin1String("Access")))
        m_databaseType = dbTypes::access;
    else if (m_driver.contains(QLatin1String("SQL Native Client")))
        m_databaseType = dbTypes::sqlserver;
}

void TKorvelODBConnect::setDatabaseType(dbTypes kind) {
    m_databaseType = kind;
    m_serverAddress.clear();
    m_instanceName.clear();
    m_fileDbPath.clear();
    switch (kind) {
    case dbTypes::sqlserver: {
        // There is no SQL Server instance register on this platform: the instance list stays empty.
        m_instanceNames.clear();
        const QString instance = m_instanceName.toLower();
        if (instance == QLatin1String("sqlexpress") || instance == QLatin1String("mssmlbiz"))
            m_serverAddress = ServerName() + QLatin1Char('\\') + m_instanceName;
        if (!m_instanceNames.isEmpty() && !m_instanceNames.first().isEmpty())
            m_instanceName = m_instanceNames.first();
        break;
    }
    case dbTypes::access:
        if (m_userName.isEmpty())
            m_userName = QStringLiteral("Admin");
        break;
    default:
        break;
    }
}

const QStringList& TKorvelODBConnect::installedDrivers() {
    if (!m_driverCacheFilled) {
        m_driverCache = OdbcConfig::InstalledDrivers();
        m_driverCacheFilled = true;
    }
    return m_driverCache;
}

QStringList TKorvelODBConnect::ODBCDrivers() {
    m_driverCacheFilled = false;
    return installedDrivers();
}

bool TKorvelODBConnect::MakeConnectionString() {
    bool usable = true;
    QString& s = m_builtConnectionString;
    switch (m_databaseType) {
    case dbTypes::none:
        s.clear();
        break;
    case dbTypes::sqlserver:
        s = QStringLiteral("Driver={SQL Native Client};Server=") + m_serverAddress +
            QStringLiteral("; Database=") + m_databaseName;
        if (m_trusted) {
            s += QStringLiteral("; Trusted_Connection=yes;");
        } else {
            s += QStringLiteral(";");
            usable = UserNamePasswordHaveValues();
        }
        break;
    case dbTypes::mysql: {
        QString driver;
        for (const QString& d : installedDrivers())
            if (d.contains(QLatin1String("MySQL"))) {
                driver = d;
                break;
            }
        s = QStringLiteral("Driver={") + driver + QStringLiteral("};Server=localhost;Database=") +
            m_databaseName + QStringLiteral(";Port=3306;");
        usable = UserNamePasswordHaveValues();
        if (usable)
            s += QStringLiteral("Option=3");
        break;
    }
    case dbTypes::access:
        if (m_fileDbPath.isEmpty()) {
            ShowValueError(QStringLiteral("There is no database file to connect to!"));
            usable = false;
            break;
        }
        s = QStringLiteral("Driver={Microsoft Access Driver (*.mdb)};Dbq=") + m_fileDbPath +
            QStringLiteral(";");
        usable = UserNamePasswordHaveValues();
        break;
    case dbTypes::sqlite:
        s = QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=") + m_databaseName +
            QStringLiteral(";LongNames=0;Timeout=1000;NoTXN=0;SyncPragma=NORMAL;StepAPI=0;");
        break;
    case dbTypes::excel:
        s = QStringLiteral("Driver={Microsoft Excel Driver (*.xls)};DriverId=790;Dbq=") + m_databaseName +
            QStringLiteral(";Extended Properties=Excel 8.0;HDR=YES;DefaultDir=") +
            QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
        break;
    }
    m_connectionStringUsable = usable;
    return usable;
}

bool TKorvelODBConnect::UserNamePasswordHaveValues() {
    if (!m_userName.isEmpty() && !m_password.isEmpty()) {
        UID_PWD();
        return true;
    }
    if (!m_userName.isEmpty() && m_password.isEmpty() && m_userName.toLower() == QLatin1String("admin")) {
        UID_PWD();
        return true;
    }
    QStringList missing;
    if (m_userName.isEmpty())
        missing << QStringLiteral("User Name not provided");
    if (m_password.isEmpty())
        missing << QStringLiteral("User password not provided");
    ShowValueError(QStringLiteral("Bad credentials, ") + missing.join(QStringLiteral(", ")) +
                   QStringLiteral(", please provide the missing credential(s) before continuing..."));
    return false;
}

void TKorvelODBConnect::UID_PWD() {
    if (m_databaseType == dbTypes::sqlserver)
        m_builtConnectionString +=
            QStringLiteral("uid=") + m_userName + QStringLiteral(";pwd=") + m_password + QStringLiteral(";");
    else if (m_databaseType == dbTypes::mysql)
        m_builtConnectionString +=
            QStringLiteral("UID=") + m_userName + QStringLiteral(";PWD=") + m_password + QStringLiteral(";");
}

QString TKorvelODBConnect::GetDriverFromDataSourceName(const QString& dataSourceName) {
    QString found;
    forEachDataSource([&](const QString& name, const QString&) {
        if (name.compare(dataSourceName, Qt::CaseInsensitive) != 0)
            return true;
        found = name;
        return false;
    });
    return found;
}

QStringList TKorvelODBConnect::DataSourceDriverNames() {
    QStringList out;
    forEachDataSource([&out](const QString& name, const QString& description) {
        out << name + QStringLiteral(" -- [ ") + description + QStringLiteral(" ]");
        return true;
    });
    return out;
}

QString SqliteDatabaseFileOf(const QString& connectText) {
    return sqliteTarget(connectText).file;
}

QString NoCreateConnectText(const QString& connectText) {
    if (!sqliteTarget(connectText).sqlite || connectValues(connectText).contains(QStringLiteral("nocreat")))
        return connectText;
    QString text = connectText;
    if (!text.isEmpty() && !text.endsWith(u';'))
        text += u';';
    return text + QStringLiteral("NoCreat=1;");
}

QString MissingDatabaseText(const QString& connectText) {
    const QString file = SqliteDatabaseFileOf(connectText);
    if (file.isEmpty())
        return QString();
    if (const QString problem = SqlitePathProblem(file); !problem.isEmpty())
        return QStringLiteral("The database file \"%1\" cannot be opened: %2")
            .arg(QDir::toNativeSeparators(file), problem);
    if (QFileInfo::exists(file))
        return QString();
    return QStringLiteral("The database file \"%1\" does not exist.").arg(QDir::toNativeSeparators(file));
}

QString SqlitePathProblem(const QString& file) {
    if (file.contains(u';'))
        return QStringLiteral("its path contains a \";\", which the ODBC connection cannot carry.");
    const QByteArray utf8 = file.toUtf8();
    if (QString::fromUtf8(utf8) != file)
        return QStringLiteral("its path holds a character that has no UTF-8 form.");
    if (utf8.size() > kSqliteMaxPathBytes)
        return QStringLiteral(
                   "its path is too long: %1 bytes in UTF-8, where the SQLite ODBC driver takes at "
                   "most %2.")
            .arg(utf8.size())
            .arg(kSqliteMaxPathBytes);
    return QString();
}

QString TKorvelODBConnect::DatabaseFile() {
    if (!m_dsnLess)
        return SqliteDatabaseFileOf(QStringLiteral("DSN=") + m_datasourceName + QStringLiteral(";"));
    return SqliteDatabaseFileOf(ConnectText());
}

QString TKorvelODBConnect::ConnectText() {
    if (m_dsnLess) {
        if (!m_connectionString.isEmpty())
            return m_connectionString;
        return MakeConnectionString() ? m_builtConnectionString : QString();
    }
    return QStringLiteral("DSN=") + GetDriverFromDataSourceName(m_datasourceName) + QStringLiteral(";");
}

bool TKorvelODBConnect::AllocHandles(SqlHandles& h) {
    if (!m_connected)
        return false;
    h.lastResult = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.environment);
    if (OdbcOk(h.lastResult))
        h.lastResult = SQLSetEnvAttr(h.environment, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!OdbcOk(h.lastResult)) {
        error_out(SQL_HANDLE_ENV, h.environment);
        FreeSqlHandles(h);
        return false;
    }
    h.lastResult = SQLAllocHandle(SQL_HANDLE_DBC, h.environment, &h.connection);
    if (!OdbcOk(h.lastResult)) {
        error_out(SQL_HANDLE_DBC, h.connection);
        FreeSqlHandles(h);
        return false;
    }
    QString text;
    SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT;
    if (m_dsnLess) {
        if (m_connectionString.isEmpty()) {
            if (!MakeConnectionString()) {
                FreeSqlHandles(h);
                return false;
            }
            text = m_builtConnectionString;
        } else {
            text = m_connectionString;
        }
    } else {
        const QString listed = GetDriverFromDataSourceName(m_datasourceName);
        m_builtConnectionString = QStringLiteral("DSN=") + listed + QStringLiteral(";");
        // An empty "DSN=;" may let the driver manager fall back to some default data source;
        // asking for the unknown name itself fails with the driver manager's own diagnostics.
        text = listed.isEmpty() ? QStringLiteral("DSN=") + m_datasourceName + QStringLiteral(";")
                                : m_builtConnectionString;
        completion = SQL_DRIVER_COMPLETE; // there is no parent window, so no dialog appears
    }
    const QString connectText = NoCreateConnectText(text);
    h.lastResult = OdbcDriverConnect(h.connection, connectText, completion);
    if (h.lastResult == SQL_ERROR && completion == SQL_DRIVER_COMPLETE)
        h.lastResult = OdbcDriverConnect(h.connection, connectText, SQL_DRIVER_NOPROMPT);
    if (!OdbcOk(h.lastResult)) {
        m_lastError = MissingDatabaseText(text);
        if (m_lastError.isEmpty()) {
            m_lastError = OdbcDiagnostics(SQL_HANDLE_DBC, h.connection);
            error_out(SQL_HANDLE_DBC, h.connection);
        } else {
            report(TResult::Error(m_lastError, QStringLiteral("Information")));
        }
        FreeSqlHandles(h);
        return false;
    }
    SQLSetConnectAttr(h.connection, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(h.transaction ? SQL_AUTOCOMMIT_OFF : SQL_AUTOCOMMIT_ON),
                      0);
    SQLSetConnectAttr(h.connection, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    h.lastResult = SQLAllocHandle(SQL_HANDLE_STMT, h.connection, &h.statement);
    if (!OdbcOk(h.lastResult)) {
        error_out(SQL_HANDLE_DBC, h.connection);
        FreeSqlHandles(h);
        return false;
    }
    return true;
}

void TKorvelODBConnect::FreeSqlHandles(SqlHandles& h) {
    if (h.statement != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, h.statement);
        h.statement = SQL_NULL_HSTMT;
    }
    if (h.connection != SQL_NULL_HDBC) {
        SQLDisconnect(h.connection);
        SQLFreeHandle(SQL_HANDLE_DBC, h.connection);
        h.connection = SQL_NULL_HDBC;
    }
    if (h.environment != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, h.environment);
        h.environment = SQL_NULL_HENV;
    }
}

bool TKorvelODBConnect::TestConnection() {
    SqlHandles h;
    const bool ok = AllocHandles(h);
    FreeSqlHandles(h);
    return ok;
}

bool TKorvelODBConnect::ExecDirect(const QString& sql, bool transaction) {
    SqlHandles h;
    h.transaction = transaction;
    m_lastError.clear();
    if (!AllocHandles(h))
        return false;
    h.statementResult = OdbcExecDirect(h.statement, sql);
    bool ok = true;
    if (OdbcOk(h.statementResult) || h.statementResult == SQL_NO_DATA) {
        SQLFreeStmt(h.statement, SQL_CLOSE);
    } else {
        const QString diagnostics = OdbcDiagnostics(SQL_HANDLE_STMT, h.statement);
        if (!isCreateOfExisting(sql, diagnostics)) {
            // A rejected statement is the caller's failure to handle; nothing is shown here.
            ok = false;
            m_lastError = diagnostics.trimmed();
        }
    }
    if (transaction) {
        const SQLRETURN end = SQLEndTran(SQL_HANDLE_DBC, h.connection, ok ? SQL_COMMIT : SQL_ROLLBACK);
        if (ok && !OdbcOk(end)) {
            m_lastError = OdbcDiagnostics(SQL_HANDLE_DBC, h.connection).trimmed();
            SQLEndTran(SQL_HANDLE_DBC, h.connection, SQL_ROLLBACK);
            ok = false;
        }
    }
    FreeSqlHandles(h);
    return ok;
}

// Runs sql and reads the first column of its first row as an integer (NULL reads 0). False when
// there was no connection; a missing row reads 0.
bool TKorvelODBConnect::firstInteger(const QString& sql, int& value) {
    value = 0;
    SqlHandles h;
    if (!AllocHandles(h))
        return false;
    if (OdbcExecDirect(h.statement, sql) == SQL_SUCCESS && OdbcOk(SQLFetch(h.statement))) {
        SQLINTEGER v = 0;
        SQLLEN indicator = 0;
        if (OdbcOk(SQLGetData(h.statement, 1, SQL_C_SLONG, &v, 0, &indicator)) && indicator != SQL_NULL_DATA)
            value = v;
    }
    FreeSqlHandles(h);
    return true;
}

bool TKorvelODBConnect::Exists(const QString& sql) {
    int value = 0;
    return firstInteger(sql, value) && value > 0;
}

int TKorvelODBConnect::GetIntValue(const QString& sql) {
    int value = 0;
    return firstInteger(sql, value) ? value : -1;
}

QString TKorvelODBConnect::Ident(const QString& sql) {
    int value = 0;
    return firstInteger(sql, value) ? QString::number(value) : QString();
}

QString TKorvelODBConnect::GetFieldValue(const QString& sql) {
    SqlHandles h;
    if (!AllocHandles(h))
        return QString();
    QString result;
    h.lastResult = OdbcExecDirect(h.statement, sql);
    if (!OdbcOk(h.lastResult)) {
        error_out(h);
    } else {
        h.lastResult = SQLFetch(h.statement);
        if (h.lastResult == SQL_ERROR || h.lastResult == SQL_SUCCESS_WITH_INFO)
            error_out(h);
        if (OdbcOk(h.lastResult))
            result = GetString(h, 1);
    }
    if (OdbcOk(h.lastResult))
        SQLFreeStmt(h.statement, SQL_CLOSE);
    FreeSqlHandles(h);
    return result;
}

QStringList TKorvelODBConnect::getFieldValuesList(const QString& sql, int n) {
    QStringList out;
    SqlHandles h;
    if (!AllocHandles(h))
        return out;
    if (OdbcOk(OdbcExecDirect(h.statement, sql)) && OdbcOk(SQLFetch(h.statement))) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(h.statement, &columns);
        // Only the columns the result has; a caller asking for more gets a shorter list.
        const int count = std::min<int>(n, columns);
        for (int c = 1; c <= count; ++c)
            out << GetString(h, c);
        while (OdbcOk(SQLFetch(h.statement))) {
        }
    }
    FreeSqlHandles(h);
    return out;
}

QStringList TKorvelODBConnect::StringValues(const QString& sql) {
    QStringList out;
    SqlHandles h;
    if (!AllocHandles(h))
        return out;
    if (OdbcOk(OdbcExecDirect(h.statement, sql)))
        while (OdbcOk(SQLFetch(h.statement)))
            out << GetString(h, 1);
    FreeSqlHandles(h);
    return out;
}

QString TKorvelODBConnect::GetLastId(const QString& table) {
    QString sql;
    if (m_databaseType == dbTypes::none)
        sql = QStringLiteral("SELECT IDENT_CURRENT('") + table + QStringLiteral("')");
    else if (m_databaseType == dbTypes::sqlserver)
        sql = QStringLiteral("SELECT LAST_INSERT()");
    else
        return m_connected ? QStringLiteral("-1") : QString();
    SqlHandles h;
    if (!AllocHandles(h))
        return QString();
    QString result;
    if (OdbcOk(OdbcExecDirect(h.statement, sql))) {
        const SQLRETURN rc = SQLFetch(h.statement);
        if (rc == SQL_ERROR)
            error_out(SQL_HANDLE_DBC, h.connection);
        else if (OdbcOk(rc))
            result = GetString(h, 1);
    }
    FreeSqlHandles(h);
    return result;
}

QString TKorvelODBConnect::ValueById(const QString& table, const QString& column, const QString& id) {
    // The id is bound, never pasted into the statement.
    const QVariant v = ValueParams(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                                       QStringLiteral(" WHERE id = ?"),
                                   {id});
    return v.isNull() ? QString() : v.toString();
}

QString TKorvelODBConnect::IntValue(const QString& table, const QString& column, const QString& keyColumn,
                                    const QString& keyValue, bool /*flag*/) {
    if (!m_connected)
        return QString();
    const QVariant v = ValueParams(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                                       QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?"),
                                   {keyValue});
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

bool TKorvelODBConnect::IsDuplicateRecord(const QString& table, const QString& column, const QString& value) {
    bool found = false;
    QueryParams(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + column +
                    QStringLiteral(" = ?"),
                {value}, [&found](const QVariantList&) {
                    found = true;
                    return false;
                });
    return found;
}

void TKorvelODBConnect::DuplicateConnection(TKorvelODBConnect& target, bool withDatabase) const {
    target.m_databaseType = m_databaseType;
    target.m_databaseName = withDatabase ? m_databaseName : QString();
    target.m_instanceName = m_instanceName;
    target.m_fileDbPath = m_fileDbPath;
    target.m_userName = m_userName;
    target.m_password = m_password;
    target.m_serverName = m_serverName;
    target.m_serverAddress = m_serverAddress;
    target.m_systemDb = m_systemDb;
    target.m_connectionString = m_connectionString;
    target.m_dsnLess = m_dsnLess;
    target.m_trusted = m_trusted;
    target.m_connected = m_connected;
}

void TKorvelODBConnect::report(const TResult& r) {
    m_lastReport = r;
    ++m_reportCount;
    emit reported(r);
}

void TKorvelODBConnect::ShowValueError(const QString& text) {
    report(TResult::Refused(QStringLiteral("Cannot execute action. \r\n\r\n ") + text,
                            QStringLiteral("Bad or Missing Information!")));
}

void TKorvelODBConnect::error_out(SQLSMALLINT handleType, SQLHANDLE handle) {
    report(TResult::Error(OdbcDiagnostics(handleType, handle), QStringLiteral("Information")));
}

bool TKorvelODBConnect::error_out(SqlHandles& h) {
    if (h.lastResult != SQL_SUCCESS_WITH_INFO && h.lastResult != SQL_ERROR)
        return false;
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR message[kDiagBufferChars] = {0};
    SQLSMALLINT length = 0;
    if (OdbcOk(SQLGetDiagRecW(SQL_HANDLE_STMT, h.statement, 1, state, &native, message, kDiagBufferChars,
                              &length))) {
        report(TResult::Error(
            QStringLiteral(
                "Unable to execute request due to an unexpected error.\r\n\r\nPossible causes are:\r\n"
                "Not connected to database.\r\nInvalid information entered.\r\n\r\n"
                "Please report error code [ ") +
                QString::number(native) + QStringLiteral(" ] to your system administrator..."),
            QStringLiteral("Error")));
    }
    return h.lastResult == SQL_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Fetch operations

SQLRETURN TKorvelODBConnect::GetRow(SqlHandles& h) {
    return SQLFetch(h.statement);
}

QString TKorvelODBConnect::GetString(SqlHandles& h, int column) {
    SQLWCHAR buffer[kTextBufferBytes / sizeof(SQLWCHAR)] = {0};
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(h.statement, SQLUSMALLINT(column), SQL_C_WCHAR, buffer, kTextBufferBytes, &indicator);
    if (!OdbcOk(rc) || indicator == SQL_NULL_DATA)
        return QString();
    return FromWide(buffer);
}

QString TKorvelODBConnect::GetFloat(SqlHandles& h, int column, const QString& floatFormat) {
    double value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(h.statement, SQLUSMALLINT(column), SQL_C_DOUBLE, &value, 0, &indicator);
    if (!OdbcOk(rc) || indicator == SQL_NULL_DATA)
        value = 0;
    return FormatFloat(value, floatFormat);
}

QString TKorvelODBConnect::GetInteger(SqlHandles& h, int column) {
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(h.statement, SQLUSMALLINT(column), SQL_C_SLONG, &value, 0, &indicator);
    if (!OdbcOk(rc) || indicator == SQL_NULL_DATA)
        value = 0;
    return QString::number(value);
}

QString TKorvelODBConnect::GetDate(SqlHandles& h, int column) {
    return FormatDatePattern(storedDate(GetString(h, column)), QStringLiteral("yyyy/MM/dd"));
}

QString TKorvelODBConnect::GetFieldValue(SqlHandles& h, int column, int sqlType) {
    switch (sqlType) {
    case SQL_INTEGER:
        return GetInteger(h, column);
    case SQL_FLOAT:
        return GetFloat(h, column, QStringLiteral("###,###,##0.00"));
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
        return FormatDatePattern(storedDate(GetString(h, column)), QStringLiteral("dd/MM/yyyy"));
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        return GetString(h, column);
    case SQL_BIT: {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        SQLGetData(h.statement, SQLUSMALLINT(column), SQL_C_SLONG, &value, 0, &indicator);
        return (indicator != SQL_NULL_DATA && value != 0) ? QStringLiteral("-1") : QStringLiteral("0");
    }
    default:
        return QString();
    }
}

// ---------------------------------------------------------------------------------------------
// Loaders that fill no control

bool TKorvelODBConnect::GetColDefProperties(std::vector<std::unique_ptr<TKorvelField>>& fields,
                                            const QString& table, const QString& column) {
    SqlHandles h;
    if (!AllocHandles(h))
        return false;
    fields.clear();
    std::vector<SQLWCHAR> t = ToWide(table), c = ToWide(column);
    SQLRETURN rc;
    if (table.isEmpty())
        rc = SQLColumnsW(h.statement, nullptr, 0, nullptr, 0, nullptr, 0, c.data(), SQL_NTS);
    else
        rc = SQLColumnsW(h.statement, nullptr, 0, nullptr, 0, t.data(), SQL_NTS, nullptr, 0);
    if (OdbcOk(rc)) {
        auto smallInt = [&h](int col) {
            SQLSMALLINT v = 0;
            SQLLEN ind = 0;
            SQLGetData(h.statement, SQLUSMALLINT(col), SQL_C_SSHORT, &v, 0, &ind);
            return ind == SQL_NULL_DATA ? 0 : int(v);
        };
        auto longInt = [&h](int col) {
            SQLINTEGER v = 0;
            SQLLEN ind = 0;
            SQLGetData(h.statement, SQLUSMALLINT(col), SQL_C_SLONG, &v, 0, &ind);
            return ind == SQL_NULL_DATA ? 0 : int(v);
        };
        for (;;) {
            const SQLRETURN fetch = SQLFetch(h.statement);
            if (!OdbcOk(fetch))
                break;
            auto f = std::make_unique<TKorvelField>();
            f->FieldName = GetString(h, 4);
            f->DataType = smallInt(5);
            f->TypeName = GetString(h, 6);
            f->ColumnSize = longInt(7);
            f->Nullable = smallInt(11);
            f->ColumnDefault = GetString(h, 13);
            f->OrdinalPosition = longInt(17);
            f->Binding->Control = nullptr;
            f->Binding->EntryOrder = -1;
            f->Binding->IsProtectedField = false;
            f->Binding->Included = false;
            fields.push_back(std::move(f));
            if (fetch == SQL_SUCCESS_WITH_INFO)
                break;
        }
    }
    FreeSqlHandles(h);
    return true;
}

void TKorvelODBConnect::FillRecord(std::vector<std::unique_ptr<TKorvelField>>& fields, QObject* /*container*/,
                                   const QString& sql) {
    SqlHandles h;
    if (!AllocHandles(h))
        return;
    if (OdbcExecDirect(h.statement, sql) == SQL_SUCCESS && OdbcOk(SQLFetch(h.statement))) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(h.statement, &columns);
        // The whole text: a value cut here would be written back cut by the next save.
        for (size_t i = 0; i < fields.size() && int(i) < columns; ++i)
            fields[i]->Value = ReadWholeText(h.statement, SQLUSMALLINT(i + 1));
    }
    FreeSqlHandles(h);
}

bool TKorvelODBConnect::GetTableNames(const QString& databaseName) {
    QString sql;
    switch (m_databaseType) {
    case dbTypes::sqlserver:
        sql = QStringLiteral("SELECT * FROM ") + databaseName + QStringLiteral(".sys.tables ORDER BY 1");
        break;
    case dbTypes::mysql:
        sql = QStringLiteral("SELECT TABLE_NAME FROM information_schema.`TABLES` WHERE TABLE_SCHEMA = ") +
              KorvelSql::SqlLiteral(databaseName) + QStringLiteral(" ORDER BY 1");
        break;
    case dbTypes::access:
        sql =
            QStringLiteral("SELECT MSysObjects.Name FROM MsysObjects WHERE (Left$([Name],1)<>'~') AND "
                           "(Left$([Name],4) <> 'Msys') AND (MSysObjects.Type)=1 ORDER BY MSysObjects.Name");
        break;
    default: {
        // A SQLite database is named by its schema name; a file path is not one, so "main" is used.
        const bool schemaName =
            QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")).match(databaseName).hasMatch();
        sql = QStringLiteral("SELECT * FROM ") + (schemaName ? databaseName : QStringLiteral("main")) +
              QStringLiteral(".sqlite_master WHERE type='table';");
        break;
    }
    }
    SqlHandles h;
    if (!AllocHandles(h))
        return false;
    bool any = false;
    if (!OdbcOk(OdbcExecDirect(h.statement, sql))) {
        error_out(SQL_HANDLE_STMT, h.statement);
    } else {
        for (;;) {
            const SQLRETURN rc = SQLFetch(h.statement);
            if (rc == SQL_ERROR) {
                error_out(SQL_HANDLE_DBC, h.connection);
                break;
            }
            if (!OdbcOk(rc))
                break;
            // sqlite_master's first column is the kind ("table"); the name is the second.
            const int nameColumn = (m_databaseType == dbTypes::sqlserver ||
                                    m_databaseType == dbTypes::mysql || m_databaseType == dbTypes::access)
                                       ? 1
                                       : 2;
            m_tableNames.push_back(TableNames{GetString(h, nameColumn).left(64)});
            any = true;
        }
    }
    FreeSqlHandles(h);
    return any;
}

void TKorvelODBConnect::odbcDsn(std::vector<SqlSession>& sessions) {
    for (const QString& name : OdbcConfig::UserDataSources()) {
        SqlSession s;
        s.name = name;
        s.driver = dataSourceDriver(name);
        s.database = OdbcConfig::UserValue(name, QStringLiteral("database"));
        s.user = OdbcConfig::UserValue(name, QStringLiteral("UID"));
        s.password = OdbcConfig::UserValue(name, QStringLiteral("PWD"));
        s.server = OdbcConfig::UserValue(name, QStringLiteral("Server"));
        s.trusted = OdbcConfig::UserValue(name, QStringLiteral("Trusted_Connection")) == QLatin1String("Yes");
        s.filePath = OdbcConfig::UserValue(name, QStringLiteral("DBQ"));
        sessions.push_back(s);
    }
}

QString TKorvelODBConnect::readKey(const QString& key, const QString& valueName) {
    // Current-user keys of the ODBC configuration live in the user's data source file.
    static const QString prefix = QStringLiteral("Software\\ODBC\\ODBC.INI\\");
    QString k = key;
    if (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    if (!k.startsWith(prefix, Qt::CaseInsensitive))
        return QString();
    return OdbcConfig::UserValue(k.mid(prefix.size()), valueName);
}

int TKorvelODBConnect::assignDbType(const QString& driverText) {
    int kind = -1;
    if (driverText.contains(QLatin1String("MySQL")))
        kind = 2;
    if (driverText.contains(QLatin1String("SQL Server")))
        kind = 1;
    if (driverText.contains(QLatin1String("SQL Native Client")))
        kind = 1;
    if (driverText.contains(QLatin1String("(*.mdb)")))
        kind = 3;
    return kind;
}

QString TKorvelODBConnect::GetKeySql(const QString& table) const {
    if (m_databaseType == dbTypes::none)
        return QStringLiteral(
                   "Select Constraint_Name From Information_Schema.Constraint_Table_Usage "
                   "Where ObjectProperty(Object_Id(Constraint_Name),'IsPrimaryKey') = 1 AND Table_Name = ") +
               KorvelSql::SqlLiteral(table) +
               QStringLiteral(" AND Constraint_Name > '' Order By Table_Name Asc");
    if (m_databaseType == dbTypes::sqlserver)
        return QStringLiteral(
                   "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE INDEX_NAME='PRIMARY' AND "
                   "TABLE_NAME=") +
               KorvelSql::SqlLiteral(table);
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Parameterised operations

bool TKorvelODBConnect::ExecParams(const QString& sql, const QVariantList& params) {
    m_lastError.clear();
    if (!m_connected) {
        m_lastError = QStringLiteral("Not connected to the database.");
        return false;
    }
    TOdbcSession session;
    if (!openSession(session))
        return false;
    const bool ok = session.begin() && session.exec(sql, params) && session.commit();
    if (!ok) {
        m_lastError = session.lastError();
        session.rollback();
    }
    return ok;
}

bool TKorvelODBConnect::QueryParams(const QString& sql, const QVariantList& params,
                                    const std::function<bool(const QVariantList& row)>& onRow) {
    m_lastError.clear();
    if (!m_connected)
        return false;
    TOdbcSession session;
    if (!openSession(session))
        return false;
    if (!session.query(sql, params, onRow)) {
        m_lastError = session.lastError();
        return false;
    }
    return true;
}

bool TKorvelODBConnect::openSession(TOdbcSession& session) {
    const int reportsBefore = m_reportCount;
    if (session.open(*this))
        return true;
    m_lastError = session.lastError();
    // A connection string that lacks a value has been reported while it was built.
    if (m_reportCount == reportsBefore)
        report(TResult::Error(m_lastError, QStringLiteral("Information")));
    return false;
}

QVariant TKorvelODBConnect::ValueParams(const QString& sql, const QVariantList& params) {
    QVariant result;
    QueryParams(sql, params, [&result](const QVariantList& row) {
        if (!row.isEmpty())
            result = row.first();
        return false;
    });
    return result;
}
