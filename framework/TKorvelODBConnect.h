#pragma once

#include "framework/KorvelMessages.h"
#include "framework/TKorvelField.h"
#include "framework/TKorvelStatement.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <vector>

// Kinds of database a connection string can be built for (values 0 to 5).
enum class dbTypes { none = 0, sqlserver = 1, mysql = 2, access = 3, sqlite = 4, excel = 5 };

// The handles of one database operation.
struct SqlHandles {
    SQLHENV environment = SQL_NULL_HENV;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLHDBC connection = SQL_NULL_HDBC;
    SQLSMALLINT lastResult = 0;      // result of the last allocation or connect step
    bool transaction = false;        // auto-commit off on connect; the operation commits itself
    SQLSMALLINT statementResult = 0; // result of the statement execution in ExecDirect
};

// One table name of the component's table list.
struct TableNames {
    QString name;
};

// One data source as read from the ODBC configuration.
struct SqlSession {
    QString password; // "PWD"
    QString server;   // "Server"
    QString user;     // "UID"
    QString name;
    QString driver;       // driver description
    QString database;     // "database"
    QString filePath;     // "DBQ"
    bool trusted = false; // "Trusted_Connection" equal to "Yes"
};

class TOdbcSession;

// The connection component through which every window reaches its database. Each operation opens
// its own ODBC connection, runs one SQL text, reads what it needs and closes the connection again;
// `Connected` only permits or forbids connecting.
//
// It shows nothing itself. What it has to tell the user (a connection that failed, a connection
// string that lacks a value, a failed read of GetFieldValue) it keeps as LastReport() and
// announces with reported(); a window connects that to its message boxes (ShowConnectionReports),
// ohmix-cli prints it. Each operation still returns its failure value.
//
// Values from outside (a person, a file, the network) must reach SQL as bound parameters: use
// ExecParams/QueryParams or a TOdbcSession for those, never a text built by concatenation.
class TKorvelODBConnect : public QObject {
    Q_OBJECT
public:
    explicit TKorvelODBConnect(QObject* parent = nullptr);
    ~TKorvelODBConnect() override;

    // --- properties ---
    bool Connected() const { return m_connected; }
    void setConnected(bool on) { m_connected = on; }
    QString ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString& s) { m_connectionString = s; }
    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& s) { m_databaseName = s; }
    dbTypes DatabaseType() const { return m_databaseType; }
    void setDatabaseType(dbTypes kind);
    bool DSNLessConnection() const { return m_dsnLess; }
    void setDSNLessConnection(bool on) { m_dsnLess = on; }
    QString DatasourceName() const { return m_datasourceName; }
    void setDatasourceName(const QString& name); // also reads the data source's entries
    QString Driver() const { return m_driver; }
    void setDriver(const QString& s) { m_driver = s; }
    QString FileDBPath() const { return m_fileDbPath; }
    void setFileDBPath(const QString& s) { m_fileDbPath = s; }
    QString InstanceName() const { return m_instanceName; }
    void setInstanceName(const QString& s) { m_instanceName = s; }
    QString Password() const { return m_password; }
    void setPassword(const QString& s) { m_password = s; }
    bool PromptPassword() const { return m_promptPassword; }
    void setPromptPassword(bool on) { m_promptPassword = on; }
    QString ServerName() const; // the computer's name when it can be obtained
    void setServerName(const QString& s) { m_serverName = s; }
    QString ServerAddress() const { return m_serverAddress; }
    void setServerAddress(const QString& s) { m_serverAddress = s; }
    QString SystemDB() const { return m_systemDb; }
    void setSystemDB(const QString& s) { m_systemDb = s; }
    bool TrustedConnection() const { return m_trusted; }
    void setTrustedConnection(bool on) { m_trusted = on; }
    QString UserName() const { return m_userName; }
    void setUserName(const QString& s) { m_userName = s; }

    // --- connection and statement operations ---
    void Connect() { m_connected = true; }
    bool TestConnection();
    bool AllocHandles(SqlHandles& h);
    void FreeSqlHandles(SqlHandles& h);
    bool MakeConnectionString();
    bool UserNamePasswordHaveValues();
    void UID_PWD();
    QString BuiltConnectionString() const { return m_builtConnectionString; }
    QString GetDriverFromDataSourceName(const QString& dataSourceName);

    // Runs one statement. False when no connection could be made, when the commit failed, or when
    // the database rejected the statement (reported to the caller only, no message box). Creating
    // a table or index that already exists counts as success.
    bool ExecDirect(const QString& sql, bool transaction);
    bool Exists(const QString& sql);
    int GetIntValue(const QString& sql);
    QString GetFieldValue(const QString& sql);
    QStringList getFieldValuesList(const QString& sql, int n);
    QStringList StringValues(const QString& sql);
    QString Ident(const QString& sql);
    QString GetLastId(const QString& table);
    QString ValueById(const QString& table, const QString& column, const QString& id);
    QString IntValue(const QString& table, const QString& column, const QString& keyColumn,
                     const QString& keyValue, bool flag = false);
    bool IsDuplicateRecord(const QString& table, const QString& column, const QString& value);
    void DuplicateConnection(TKorvelODBConnect& target, bool withDatabase) const;
    // Reports "Cannot execute action." with the text (caption "Bad or Missing Information!").
    void ShowValueError(const QString& text);
    // Reports every diagnostic record of a handle (caption "Information").
    void error_out(SQLSMALLINT handleType, SQLHANDLE handle);
    // Reports a failed statement of the bundle (caption "Error"); true when its result was an error.
    bool error_out(SqlHandles& h);

    // --- fetch operations for callers that run their own statement ---
    SQLRETURN GetRow(SqlHandles& h);
    QString GetString(SqlHandles& h, int column);
    QString GetFloat(SqlHandles& h, int column, const QString& floatFormat);
    QString GetInteger(SqlHandles& h, int column);
    QString GetDate(SqlHandles& h, int column);
    QString GetFieldValue(SqlHandles& h, int column, int sqlType);

    // --- loaders that need no control ---
    bool GetColDefProperties(std::vector<std::unique_ptr<TKorvelField>>& fields, const QString& table,
                             const QString& column);
    void FillRecord(std::vector<std::unique_ptr<TKorvelField>>& fields, QObject* container,
                    const QString& sql);
    bool GetTableNames(const QString& databaseName);
    const std::vector<TableNames>& TableNameList() const { return m_tableNames; }
    QStringList ODBCDrivers();
    QStringList DataSourceDriverNames(); // name + " -- [ " + description + " ]" per data source
    static void odbcDsn(std::vector<SqlSession>& sessions);
    static QString readKey(const QString& key, const QString& valueName);
    static int assignDbType(const QString& driverText);
    QString GetKeySql(const QString& table) const;

    // --- parameterised operations (bound values) ---
    // Runs one statement with bound values, on its own connection, inside one transaction.
    // False (and LastError) when it could not connect or the database rejected the statement.
    bool ExecParams(const QString& sql, const QVariantList& params);
    // Runs a query with bound values; onRow is called for each row (return false to stop).
    bool QueryParams(const QString& sql, const QVariantList& params,
                     const std::function<bool(const QVariantList& row)>& onRow);
    // First column of the first row, or a null QVariant when there is no row or no connection.
    QVariant ValueParams(const QString& sql, const QVariantList& params = {});

    // The text of the last failure of ExecDirect or a parameterised operation (driver diagnostics).
    QString LastError() const { return m_lastError; }
    // The last report (ShowValueError, error_out, a failed connection of a parameterised
    // operation); empty before the first.
    const TResult& LastReport() const { return m_lastReport; }

    // The text a connection is made with: the connection string, or "DSN=" + name + ";".
    QString ConnectText();
    // The SQLite database file the component connects to (for a data source, the file it names
    // now); empty for other drivers.
    QString DatabaseFile();

signals:
    // Something to tell the user: the window that owns the component shows it.
    void reported(const TResult& report);

private:
    friend class TOdbcSession;
    void setLastError(const QString& e) { m_lastError = e; }
    bool firstInteger(const QString& sql, int& value);
    void report(const TResult& report);
    // Opens a session for a parameterised operation; a failed connection is reported.
    bool openSession(TOdbcSession& session);
    const QStringList& installedDrivers();

    bool m_connected = false;
    QString m_connectionString;
    QString m_databaseName;
    dbTypes m_databaseType = dbTypes::none;
    bool m_dsnLess = false;
    QString m_datasourceName;
    QString m_driver;
    QString m_fileDbPath;
    QString m_instanceName;
    QString m_password;
    bool m_promptPassword = false;
    QString m_serverName;
    QString m_serverAddress;
    QString m_systemDb;
    bool m_trusted = false;
    QString m_userName;

    QString m_builtConnectionString;
    bool m_connectionStringUsable = false;
    TResult m_lastReport;
    int m_reportCount = 0;
    QString m_lastError;
    QStringList m_driverCache;
    bool m_driverCacheFilled = false;
    QStringList m_instanceNames;
    std::vector<TableNames> m_tableNames;
};

// A prepared statement of a TOdbcSession. Values are bound per execution.
class TOdbcStatement {
public:
    TOdbcStatement() = default;
    TOdbcStatement(TOdbcStatement&& other) noexcept;
    TOdbcStatement& operator=(TOdbcStatement&& other) noexcept;
    TOdbcStatement(const TOdbcStatement&) = delete;
    TOdbcStatement& operator=(const TOdbcStatement&) = delete;
    ~TOdbcStatement();

    bool isValid() const { return m_stmt != SQL_NULL_HSTMT; }
    // Executes with these values (a data-changing statement). False when the database rejected it.
    bool exec(const QVariantList& params);
    // Executes a query with these values and calls onRow for every row (return false to stop).
    bool query(const QVariantList& params, const std::function<bool(const QVariantList& row)>& onRow);
    QString lastError() const { return m_lastError; }

private:
    friend class TOdbcSession;
    bool bindAndExecute(const QVariantList& params);
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    QString m_lastError;
    // Buffers of the bound values; they must live until the execution has ended.
    std::vector<std::u16string> m_texts;
    std::vector<qint64> m_ints;
    std::vector<double> m_doubles;
    std::vector<SQLLEN> m_indicators;
};

// One connection kept open for a run of statements: prepared statements, bound values and one
// transaction. Used by bulk work (imports, analysis, maintenance) instead of one connection per
// statement. Values are QVariant: null, bool (1/0), integers, double, QString, QDate
// (KorvelSql::DateToSqlString), TSqlNumber (a double).
class TOdbcSession {
public:
    TOdbcSession() = default;
    explicit TOdbcSession(TKorvelODBConnect& source) { open(source); }
    ~TOdbcSession();
    TOdbcSession(const TOdbcSession&) = delete;
    TOdbcSession& operator=(const TOdbcSession&) = delete;

    // Opens a connection with the source's settings (its Connected switch must be on).
    bool open(TKorvelODBConnect& source);
    // Opens a connection with an explicit connection text ("DSN=...;" or "DRIVER=...;...").
    bool open(const QString& connectText);
    bool isOpen() const { return m_dbc != SQL_NULL_HDBC; }
    void close(); // rolls back an open transaction

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_inTransaction; }
    // Savepoints inside the open transaction (TOdbcTransaction uses them for nested scopes).
    // pushSavepoint returns the new savepoint's name, empty when the database refused it.
    QString pushSavepoint();
    bool releaseSavepoint(const QString& name);
    // Undoes the work since the savepoint and removes it; lastError keeps the failure that led here.
    bool rollbackToSavepoint(const QString& name);

    bool exec(const QString& sql, const QVariantList& params = {});
    bool query(const QString& sql, const QVariantList& params,
               const std::function<bool(const QVariantList& row)>& onRow);
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    QVariant value(const QString& sql, const QVariantList& params = {}); // null when no row
    TOdbcStatement prepare(const QString& sql);

    QString lastError() const { return m_lastError; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_inTransaction = false;
    int m_savepointCount = 0;
    QString m_lastError;
};

// The SQLite driver makes a new, empty database file when it is asked to open a missing one, which
// later steps would take for the user's database. Every connection is therefore made with the
// driver's "NoCreat=1": a database that has gone stays gone and the failure says so. A database is
// made on purpose by making its (empty) file first. NoCreateConnectText adds the option to a text
// for the SQLite driver that does not set it itself; other texts are returned unchanged.
QString NoCreateConnectText(const QString& connectText);
// The SQLite database file a connection text opens: its "Database" value, or that of the data
// source its "DSN" names; empty when the text is not for the SQLite driver or names no file.
QString SqliteDatabaseFileOf(const QString& connectText);
// Why the SQLite file of a connection text cannot be opened, as far as its path tells: "The
// database file "<file>" does not exist." when it is missing, or SqlitePathProblem's reason;
// empty otherwise.
QString MissingDatabaseText(const QString& connectText);

// The longest database path, in UTF-8 bytes, that the SQLite ODBC driver opens: SQLite keeps the
// path in a buffer of 512 bytes that must also hold its journal's name ("-journal" after it).
// Measured: a path of 504 bytes opens, one of 505 does not.
constexpr int kSqliteMaxPathBytes = 504;
// What keeps a database path from reaching the SQLite driver whole, empty when nothing does: a
// ";" (the connection text would end the path there and open some other file), a text that has
// no UTF-8 form, or a path longer than kSqliteMaxPathBytes. The reason reads after "its path ...".
QString SqlitePathProblem(const QString& file);

// A value of a query's row as text: NULL gives an empty text, a double 15 significant digits.
QString VariantText(const QVariant& value);
// Reads every diagnostic record of a handle as "state : native message" lines.
QString OdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
// Formats a number with a digit-placeholder pattern such as "##,###,##0.00" or "####0.0000":
// rounded half away from zero, grouping and decimal separator of the given locale.
QString FormatFloat(double value, const QString& pattern);
QString FormatFloat(double value, const QString& pattern, const class QLocale& locale);
// Formats a date with a pattern in which "/" stands for the locale's date separator.
QString FormatDatePattern(const QDate& date, const QString& pattern);
