#include "framework/TKorvelODBConnect.h"
#include "framework/TOdbcTransaction.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = TestHome::newDatabaseFile(QStringLiteral("conn"));
        db.setDSNLessConnection(true);
        db.setDatabaseType(dbTypes::sqlite);
        db.setDatabaseName(path);
        db.setConnected(true);
    }
    QString path;
    TKorvelODBConnect db;
};

TEST(ConnectionStringTest, SqliteTextIsExactAndUsable) {
    TKorvelODBConnect db;
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(QStringLiteral("/data/MeterReadings.mrdb"));
    EXPECT_TRUE(db.MakeConnectionString());
    EXPECT_EQ(db.BuiltConnectionString(),
              QStringLiteral(
                  "DRIVER=SQLite3 ODBC Driver;Database=/data/MeterReadings.mrdb;LongNames=0;Timeout=1000;"
                  "NoTXN=0;SyncPragma=NORMAL;StepAPI=0;"));
}

TEST(ConnectionStringTest, CredentialsPerKind) {
    struct Case {
        dbTypes kind;
        QString user, password;
        bool trusted;
        bool usable;
        QString expected; // built text
        QString message;  // the message shown, empty for none
    };
    const QString bad = QStringLiteral("Cannot execute action. \r\n\r\n Bad credentials, ");
    const QString tail = QStringLiteral(", please provide the missing credential(s) before continuing...");
    const std::vector<Case> cases = {
        {dbTypes::mysql, "joe", "", false, false, "", bad + "User password not provided" + tail},
        {dbTypes::mysql, "", "", false, false, "",
         bad + "User Name not provided, User password not provided" + tail},
        {dbTypes::mysql, "joe", "pw", false, true,
         "Driver={};Server=localhost;Database=db;Port=3306;UID=joe;PWD=pw;Option=3", ""},
        {dbTypes::sqlserver, "", "", true, true,
         "Driver={SQL Native Client};Server=; Database=db; Trusted_Connection=yes;", ""},
        {dbTypes::sqlserver, "sa", "x", false, true,
         "Driver={SQL Native Client};Server=; Database=db;uid=sa;pwd=x;", ""},
        {dbTypes::sqlserver, "Admin", "", false, true,
         "Driver={SQL Native Client};Server=; Database=db;uid=Admin;pwd=;", ""},
        {dbTypes::none, "", "", false, true, "", ""},
    };
    for (const Case& c : cases) {
        MessageLog shown;
        TKorvelODBConnect db;
        ReportLog rec(db);
        db.setDatabaseType(c.kind);
        db.setDatabaseName(QStringLiteral("db"));
        db.setUserName(c.user);
        db.setPassword(c.password);
        db.setTrustedConnection(c.trusted);
        EXPECT_EQ(db.MakeConnectionString(), c.usable) << c.expected.toStdString();
        if (c.usable) {
            EXPECT_EQ(db.BuiltConnectionString(), c.expected);
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(rec.reports.empty());
        } else {
            ASSERT_EQ(rec.reports.size(), 1u);
            EXPECT_EQ(rec.reports[0].text, c.message);
            EXPECT_EQ(rec.reports[0].caption, QStringLiteral("Bad or Missing Information!"));
            EXPECT_EQ(rec.reports[0].icon(), MessageIcon::Information);
            EXPECT_TRUE(rec.reports[0].failed());
            EXPECT_EQ(db.LastReport().text, c.message);
        }
        EXPECT_TRUE(shown.messages.empty()) << "the component shows nothing itself";
    }
}

TEST(ConnectionStringTest, AConnectionStringThatLacksAValueIsReportedOncePerOperation) {
    TKorvelODBConnect db;
    ReportLog rec(db);
    db.setDatabaseType(dbTypes::mysql);
    db.setDSNLessConnection(true);
    db.setUserName(QStringLiteral("joe"));
    db.setConnected(true);
    EXPECT_FALSE(db.QueryParams(QStringLiteral("SELECT 1"), {}, {}));
    ASSERT_EQ(rec.reports.size(), 1u) << "the missing password, not a second report of the failed connection";
    EXPECT_EQ(rec.reports[0].caption, QStringLiteral("Bad or Missing Information!"));
    EXPECT_TRUE(rec.reports[0].text.contains(QStringLiteral("User password not provided")));
}

TEST(ConnectionStringTest, AccessWithoutUserBecomesAdminAndNeedsNoPassword) {
    TKorvelODBConnect db;
    ReportLog rec(db);
    db.setUserName(QString());
    db.setDatabaseType(dbTypes::access);
    EXPECT_EQ(db.UserName(), QStringLiteral("Admin"));
    EXPECT_FALSE(db.MakeConnectionString()); // no file yet
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].text,
              QStringLiteral("Cannot execute action. \r\n\r\n There is no database file to connect to!"));
    db.setFileDBPath(QStringLiteral("/x/inverter.mdb"));
    EXPECT_TRUE(db.MakeConnectionString());
    EXPECT_EQ(db.BuiltConnectionString(),
              QStringLiteral("Driver={Microsoft Access Driver (*.mdb)};Dbq=/x/inverter.mdb;"));
    EXPECT_EQ(rec.reports.size(), 1u);
}

TEST(ConnectionStringTest, DriverKindFromText) {
    const std::vector<std::pair<QString, int>> cases = {
        {"MySQL ODBC 8.0 Unicode Driver", 2},
        {"SQL Server", 1},
        {"SQL Native Client", 1},
        {"Microsoft Access Driver (*.mdb)", 3},
        {"SQLite3 ODBC Driver", -1},
        {"MySQL over SQL Server (*.mdb)", 3},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(TKorvelODBConnect::assignDbType(text), kind) << text.toStdString();
}

TEST(DataSourceTest, NameFoundWithoutRegardToCaseAndEntriesRead) {
    const QString file = TestHome::newDatabaseFile(QStringLiteral("dsn"));
    TestHome::registerDataSource(QStringLiteral("ohmix"), file);
    TKorvelODBConnect db;
    EXPECT_EQ(db.GetDriverFromDataSourceName(QStringLiteral("OHMIX")), QStringLiteral("ohmix"));
    EXPECT_EQ(db.GetDriverFromDataSourceName(QStringLiteral("nosuch")), QString());

    db.setDatasourceName(QStringLiteral("ohmix"));
    EXPECT_EQ(db.DatabaseName(), file);
    EXPECT_EQ(db.Driver(), QStringLiteral("SQLite3 ODBC Driver"));

    db.setConnected(true);
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("CREATE TABLE t(a INTEGER)"), false));
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("INSERT INTO t VALUES(7)"), true));
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT a FROM t")), 7);
    EXPECT_EQ(db.BuiltConnectionString(), QStringLiteral("DSN=ohmix;"));
}

TEST(DataSourceTest, ListingsOfTheOdbcConfiguration) {
    const QString file = TestHome::newDatabasePath(QStringLiteral("listing"));
    TestHome::registerDataSource(QStringLiteral("listedSource"), file);
    std::vector<SqlSession> sessions;
    TKorvelODBConnect::odbcDsn(sessions);
    const auto it = std::find_if(sessions.begin(), sessions.end(),
                                 [](const SqlSession& s) { return s.name == QLatin1String("listedSource"); });
    ASSERT_NE(it, sessions.end());
    EXPECT_EQ(it->database, file);
    EXPECT_EQ(it->driver, QStringLiteral("SQLite3 ODBC Driver"));
    EXPECT_FALSE(it->trusted);
    EXPECT_TRUE(
        std::is_sorted(sessions.begin(), sessions.end(), [](const SqlSession& a, const SqlSession& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        }));
    EXPECT_EQ(TKorvelODBConnect::readKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\listedSource"),
                                         QStringLiteral("database")),
              file);
    EXPECT_EQ(TKorvelODBConnect::readKey(QStringLiteral("Software\\ODBC\\ODBC.INI\\nosuch"),
                                         QStringLiteral("database")),
              QString());
    TKorvelODBConnect db;
    EXPECT_TRUE(
        db.DataSourceDriverNames().contains(QStringLiteral("listedSource -- [ SQLite3 ODBC Driver ]")))
        << db.DataSourceDriverNames().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(db.ODBCDrivers().contains(QStringLiteral("SQLite3 ODBC Driver")));
}

TEST(DataSourceTest, UnregisteredNameFailsWithDiagnostics) {
    MessageLog shown;
    TKorvelODBConnect db;
    ReportLog rec(db);
    db.setDatasourceName(QStringLiteral("notRegistered"));
    db.setConnected(true);
    SqlHandles h;
    EXPECT_FALSE(db.AllocHandles(h));
    EXPECT_EQ(db.BuiltConnectionString(), QStringLiteral("DSN=;"));
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(rec.reports[0].icon(), MessageIcon::Error);
    EXPECT_TRUE(rec.reports[0].text.contains(QLatin1String(" : ")));
    EXPECT_TRUE(h.connection == SQL_NULL_HDBC);

    // The operations with bound values report a failed connection the same way, once each.
    EXPECT_FALSE(db.ExecParams(QStringLiteral("CREATE TABLE t(a)"), {}));
    EXPECT_FALSE(db.QueryParams(QStringLiteral("SELECT 1"), {}, {}));
    ASSERT_EQ(rec.reports.size(), 3u);
    EXPECT_EQ(rec.reports[2].caption, QStringLiteral("Information"));
    EXPECT_TRUE(rec.reports[2].text.contains(QLatin1String("notRegistered")))
        << rec.reports[2].text.toStdString();
    EXPECT_EQ(db.LastReport().text, rec.reports[2].text);
    EXPECT_TRUE(shown.messages.empty()) << "the component shows nothing itself";
}

// The SQLite driver makes an empty file when asked to connect to a missing one, which later steps
// would take for the user's database. Whichever way a connection is made, a missing database file
// stays missing and the failure names it.
TEST(MissingDatabaseTest, ConnectingNeverCreatesTheFile) {
    const QString missing = TestHome::newDatabasePath(QStringLiteral("missing"));
    TestHome::registerDataSource(QStringLiteral("missingSource"), missing);
    auto onDataSource = [](TKorvelODBConnect& db) {
        db.setDatasourceName(QStringLiteral("missingSource"));
        db.setConnected(true);
    };
    auto onFile = [&missing](TKorvelODBConnect& db) {
        db.setDSNLessConnection(true);
        db.setDatabaseType(dbTypes::sqlite);
        db.setDatabaseName(missing);
        db.setConnected(true);
    };
    // Each connects in its own way and returns what it reported (empty when it connected).
    const struct {
        const char* how;
        std::function<QString()> connect;
    } cases[] = {
        {"component on the data source",
         [&] {
             TKorvelODBConnect db;
             onDataSource(db);
             if (db.ExecDirect(QStringLiteral("CREATE TABLE t(a)"), false))
                 return QString();
             return db.LastError() + db.LastReport().text;
         }},
        {"component on the file",
         [&] {
             TKorvelODBConnect db;
             onFile(db);
             return db.GetIntValue(QStringLiteral("SELECT 1")) == 1 ? QString()
                                                                    : db.LastError() + db.LastReport().text;
         }},
        {"bound values on the data source",
         [&] {
             TKorvelODBConnect db;
             onDataSource(db);
             return db.ExecParams(QStringLiteral("CREATE TABLE t(a)"), {}) ? QString() : db.LastError();
         }},
        {"session on the component",
         [&] {
             TKorvelODBConnect db;
             onFile(db);
             TOdbcSession s(db);
             return s.isOpen() ? QString() : s.lastError();
         }},
        {"session on a data source text",
         [] {
             TOdbcSession s;
             return s.open(QStringLiteral("DSN=missingSource;")) ? QString() : s.lastError();
         }},
        {"session on a driver text",
         [&missing] {
             TOdbcSession s;
             return s.open(QStringLiteral("DRIVER={SQLite3 ODBC Driver};Database=%1").arg(missing))
                        ? QString()
                        : s.lastError();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString said = c.connect();
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_TRUE(said.contains(QLatin1String("does not exist"))) << said.toStdString();
        EXPECT_TRUE(said.contains(missing)) << said.toStdString();
    }
    // A database is made on purpose by making its file first: an empty file opens as a new database.
    QFile made(missing);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    TKorvelODBConnect db;
    onDataSource(db);
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("CREATE TABLE t(a)"), false)) << db.LastError().toStdString();
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM t")), 0);
}

TEST_F(ConnectionTest, NotConnectedFailsQuietly) {
    ReportLog rec(db);
    db.setConnected(false);
    SqlHandles h;
    EXPECT_FALSE(db.AllocHandles(h));
    EXPECT_FALSE(db.ExecDirect(QStringLiteral("CREATE TABLE t(a)"), false));
    EXPECT_FALSE(db.Exists(QStringLiteral("SELECT 1")));
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT 1")), -1);
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("SELECT 1")), QString());
    EXPECT_TRUE(db.getFieldValuesList(QStringLiteral("SELECT 1"), 1).isEmpty());
    EXPECT_TRUE(db.StringValues(QStringLiteral("SELECT 1")).isEmpty());
    EXPECT_FALSE(db.ExecParams(QStringLiteral("CREATE TABLE t(a)"), {}));
    EXPECT_FALSE(db.QueryParams(QStringLiteral("SELECT 1"), {}, {}));
    EXPECT_TRUE(rec.reports.empty());
}

TEST_F(ConnectionTest, RejectedStatementsAreFailuresButCreatingWhatExistsIsNot) {
    ReportLog rec(db);
    EXPECT_TRUE(db.ExecDirect(
        QStringLiteral("CREATE TABLE readings(id INTEGER PRIMARY KEY, kwh REAL NOT NULL)"), false));
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("CREATE TABLE readings(id INTEGER PRIMARY KEY)"), false));
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("CREATE INDEX ix ON readings(kwh)"), false));
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("CREATE INDEX ix ON readings(kwh)"), true));
    EXPECT_TRUE(db.LastError().isEmpty());

    EXPECT_FALSE(db.ExecDirect(QStringLiteral("INSERT INTO nosuch VALUES(1)"), true));
    EXPECT_TRUE(db.LastError().contains(QLatin1String("nosuch")));
    EXPECT_FALSE(db.ExecDirect(QStringLiteral("INSERT INTO readings(id, kwh) VALUES(1, NULL)"), true));
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("INSERT INTO readings(id, kwh) VALUES(1, 0.5)"), true));
    EXPECT_FALSE(db.ExecDirect(QStringLiteral("INSERT INTO readings(id, kwh) VALUES(1, 0.7)"), false));
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("UPDATE readings SET kwh = 2 WHERE id = 99"),
                              true)); // no row: not an error
    EXPECT_TRUE(db.ExecDirect(QStringLiteral("VACUUM"), false));
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM readings")), 1);
    EXPECT_TRUE(rec.reports.empty()); // rejected statements are the caller's to report
}

TEST_F(ConnectionTest, ReadersOfFirstRow) {
    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral("CREATE TABLE m(id INTEGER PRIMARY KEY, nmi TEXT, gst REAL, note TEXT)"), false));
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("INSERT INTO m VALUES(1, 'NEM1201', 10, NULL)"), true));
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("INSERT INTO m VALUES(2, 'NEM1202', 12.5, 'x')"), true));

    EXPECT_EQ(db.getFieldValuesList(QStringLiteral("SELECT * FROM m ORDER BY id"), 3),
              (QStringList{"1", "NEM1201", "10.0"}));
    EXPECT_EQ(db.getFieldValuesList(QStringLiteral("SELECT nmi, note FROM m ORDER BY id"), 2),
              (QStringList{"NEM1201", ""}));
    EXPECT_TRUE(db.getFieldValuesList(QStringLiteral("SELECT * FROM m WHERE id = 9"), 3).isEmpty());
    EXPECT_EQ(db.StringValues(QStringLiteral("SELECT nmi FROM m ORDER BY id DESC")),
              (QStringList{"NEM1202", "NEM1201"}));
    EXPECT_TRUE(db.Exists(QStringLiteral("SELECT COUNT(*) FROM m WHERE nmi = 'NEM1202'")));
    EXPECT_FALSE(db.Exists(QStringLiteral("SELECT COUNT(*) FROM m WHERE nmi = 'none'")));
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT MAX(id) FROM m")), 2);
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT id FROM m WHERE id = 9")), 0);
    EXPECT_EQ(db.Ident(QStringLiteral("SELECT MAX(id) FROM m")), QStringLiteral("2"));
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("SELECT nmi FROM m WHERE id = 2")), QStringLiteral("NEM1202"));
    EXPECT_EQ(db.ValueById(QStringLiteral("m"), QStringLiteral("nmi"), QStringLiteral("1")),
              QStringLiteral("NEM1201"));
    EXPECT_EQ(db.IntValue(QStringLiteral("m"), QStringLiteral("id"), QStringLiteral("nmi"),
                          QStringLiteral("NEM1202")),
              QStringLiteral("2"));
    EXPECT_EQ(db.GetLastId(QStringLiteral("m")), QStringLiteral("-1"));
}

TEST_F(ConnectionTest, FailedSelectInGetFieldValueIsReported) {
    ReportLog rec(db);
    EXPECT_EQ(db.GetFieldValue(QStringLiteral("SELECT x FROM nosuch")), QString());
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(rec.reports[0].icon(), MessageIcon::Error);
    EXPECT_TRUE(rec.reports[0].text.startsWith(QStringLiteral(
        "Unable to execute request due to an unexpected error.\r\n\r\nPossible causes are:\r\n")));
    EXPECT_TRUE(rec.reports[0].text.endsWith(QStringLiteral(" ] to your system administrator...")));
}

TEST_F(ConnectionTest, FetchOperationsFormatAndCut) {
    ASSERT_TRUE(
        db.ExecDirect(QStringLiteral("CREATE TABLE v(t TEXT, f REAL, i INTEGER, d TEXT, n REAL)"), false));
    const QString longText(600, QLatin1Char('k'));
    ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO v VALUES(?, ?, ?, ?, NULL)"),
                              {longText, 1234.565, 42, QStringLiteral("2021/12/05")}));
    SqlHandles h;
    ASSERT_TRUE(db.AllocHandles(h));
    std::vector<SQLWCHAR> sql;
    for (QChar c : QStringLiteral("SELECT t, f, i, d, n FROM v"))
        sql.push_back(c.unicode());
    sql.push_back(0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirectW(h.statement, sql.data(), SQL_NTS)));
    ASSERT_EQ(db.GetRow(h), SQL_SUCCESS);
    EXPECT_EQ(db.GetString(h, 1), longText.left(511));
    EXPECT_EQ(db.GetFloat(h, 2, QStringLiteral("##,###,##0.00")), QStringLiteral("1,234.57"));
    EXPECT_EQ(db.GetInteger(h, 3), QStringLiteral("42"));
    EXPECT_EQ(db.GetDate(h, 4), QStringLiteral("2021/12/05"));
    EXPECT_EQ(db.GetFloat(h, 5, QStringLiteral("####0.000")), QStringLiteral("0.000"));
    EXPECT_EQ(db.GetRow(h), SQL_NO_DATA);
    db.FreeSqlHandles(h);
    EXPECT_TRUE(h.connection == SQL_NULL_HDBC);
}

TEST_F(ConnectionTest, ColumnDefinitionsAndFillRecord) {
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("CREATE TABLE meter(id INTEGER PRIMARY KEY, nmi VARCHAR(20), "
                                             "gstRate FLOAT DEFAULT (10), dualRate BOOLEAN)"),
                              false));
    std::vector<std::unique_ptr<TKorvelField>> fields;
    ASSERT_TRUE(db.GetColDefProperties(fields, QStringLiteral("meter"), QString()));
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[1]->FieldName, QStringLiteral("nmi"));
    EXPECT_EQ(fields[2]->OrdinalPosition, 3);
    EXPECT_TRUE(fields[2]->ColumnDefault.contains(QLatin1String("10")));
    EXPECT_EQ(fields[0]->Binding->EntryOrder, -1);
    EXPECT_FALSE(fields[0]->Binding->Included);

    ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO meter(nmi, gstRate) VALUES(?, ?)"),
                              {QStringLiteral("A1"), 10}));
    ASSERT_TRUE(db.ExecParams(QStringLiteral("INSERT INTO meter(nmi, gstRate) VALUES(?, ?)"),
                              {QStringLiteral("B2"), 12}));
    std::vector<std::unique_ptr<TKorvelField>> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(std::make_unique<TKorvelField>());
    db.FillRecord(three, nullptr, QStringLiteral("SELECT id, nmi, dualRate FROM meter ORDER BY id"));
    EXPECT_EQ(three[0]->Value, QStringLiteral("1"));
    EXPECT_EQ(three[1]->Value, QStringLiteral("A1"));
    EXPECT_EQ(three[2]->Value, QString());

    EXPECT_TRUE(db.GetTableNames(QStringLiteral("main")));
    ASSERT_FALSE(db.TableNameList().empty());
    EXPECT_EQ(db.TableNameList().front().name, QStringLiteral("meter"));
}

TEST_F(ConnectionTest, BoundValuesAreStoredAsTyped) {
    ASSERT_TRUE(
        db.ExecDirect(QStringLiteral("CREATE TABLE meter(id INTEGER PRIMARY KEY, address TEXT, rate REAL, "
                                     "d TEXT, flag INTEGER, note TEXT)"),
                      false));
    const QString address = QStringLiteral("12 O'Connell St'); DROP TABLE meter; --");
    ASSERT_TRUE(
        db.ExecParams(QStringLiteral("INSERT INTO meter(address, rate, d, flag, note) VALUES(?, ?, ?, ?, ?)"),
                      {address, 0.2599, QDate(2021, 2, 1), true, QVariant()}));
    EXPECT_TRUE(db.IsDuplicateRecord(QStringLiteral("meter"), QStringLiteral("address"), address));
    EXPECT_FALSE(db.IsDuplicateRecord(QStringLiteral("meter"), QStringLiteral("address"),
                                      QStringLiteral("x' OR '1'='1")));
    const auto rows = TOdbcSession(db).rows(QStringLiteral("SELECT address, rate, d, flag, note FROM meter"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), address);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 0.2599);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("2021/02/01"));
    EXPECT_EQ(rows[0][3].toLongLong(), 1);
    EXPECT_TRUE(rows[0][4].isNull());
}

// What runs is the bound form of a statement; its literal form, as the SQL records keep it, means
// the same: run as text it stores the same row.
TEST_F(ConnectionTest, AStatementsLiteralStoresWhatItsBoundFormStores) {
    ASSERT_TRUE(
        db.ExecDirect(QStringLiteral("CREATE TABLE r(id INTEGER PRIMARY KEY, day TEXT, time TEXT, kwh REAL, "
                                     "band TEXT, n INTEGER, flag INTEGER, note TEXT)"),
                      false));
    const TKorvelStatement insert(
        QStringLiteral("INSERT INTO r(day, time, kwh, band, n, flag, note) VALUES(?, ?, ?, ?, "
                       "?, ?, ?)"),
        {QDate(2021, 4, 3), QStringLiteral("0:30"), KorvelSql::SqlNumber("0.1230"),
         QStringLiteral("it's PEAK"), qlonglong(-12), false, QVariant()});
    ASSERT_TRUE(db.ExecParams(insert.sql, insert.params)) << db.LastError().toStdString();
    ASSERT_TRUE(db.ExecDirect(insert.literal(), true)) << insert.literal().toStdString();
    const auto rows = TOdbcSession(db).rows(
        QStringLiteral("SELECT day, time, kwh, typeof(kwh), band, n, flag, typeof(note) FROM r ORDER BY id"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("2021/04/03"));
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 0.123);
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("real"));
    EXPECT_EQ(rows[0][7].toString(), QStringLiteral("null"));
}

TEST_F(ConnectionTest, SessionBatchCommitsOrRollsBackAsOne) {
    TOdbcSession s(db);
    ASSERT_TRUE(s.isOpen()) << s.lastError().toStdString();
    ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE r(id INTEGER PRIMARY KEY, kwh REAL NOT NULL)")));

    ASSERT_TRUE(s.begin());
    TOdbcStatement insert = s.prepare(QStringLiteral("INSERT INTO r(kwh) VALUES(?)"));
    ASSERT_TRUE(insert.isValid());
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(insert.exec({i * 0.5}));
    ASSERT_TRUE(s.commit());
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM r")), 1000);

    ASSERT_TRUE(s.begin());
    ASSERT_TRUE(insert.exec({1.0}));
    EXPECT_FALSE(insert.exec({QVariant()})); // NOT NULL: rejected, and said so
    EXPECT_TRUE(insert.lastError().contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive))
        << insert.lastError().toStdString();
    ASSERT_TRUE(s.rollback());
    EXPECT_EQ(s.value(QStringLiteral("SELECT COUNT(*) FROM r")).toLongLong(), 1000);
    EXPECT_DOUBLE_EQ(s.value(QStringLiteral("SELECT SUM(kwh) FROM r WHERE id <= ?"), {4}).toDouble(), 3.0);

    // A session closed inside a transaction leaves nothing of it behind.
    {
        TOdbcSession other(db);
        ASSERT_TRUE(other.begin());
        ASSERT_TRUE(other.exec(QStringLiteral("DELETE FROM r")));
    }
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM r")), 1000);
}

TEST_F(ConnectionTest, ScopedTransactionsRollBackUnlessCommittedAndNest) {
    TOdbcSession s(db);
    ASSERT_TRUE(s.isOpen()) << s.lastError().toStdString();
    ASSERT_TRUE(s.exec(QStringLiteral("CREATE TABLE t(v INTEGER NOT NULL)")));
    const auto count = [&] { return s.value(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(); };

    { // left without commit: nothing stays
        TOdbcTransaction tx(s);
        ASSERT_TRUE(tx.isActive());
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO t VALUES(1)")));
    }
    EXPECT_FALSE(s.inTransaction());
    EXPECT_EQ(count(), 0);

    { // an inner step that fails undoes only itself; the outer commit keeps the rest
        TOdbcTransaction outer(s);
        ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO t VALUES(1)")));
        {
            TOdbcTransaction inner(s);
            ASSERT_TRUE(inner.isActive());
            EXPECT_TRUE(inner.isSavepoint());
            ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO t VALUES(2)")));
            EXPECT_FALSE(s.exec(QStringLiteral("INSERT INTO t VALUES(NULL)")));
        }
        {
            TOdbcTransaction inner(s);
            ASSERT_TRUE(s.exec(QStringLiteral("INSERT INTO t VALUES(3)")));
            ASSERT_TRUE(inner.commit());
        }
        ASSERT_TRUE(outer.commit());
        EXPECT_FALSE(outer.commit()); // once only
    }
    EXPECT_EQ(s.value(QStringLiteral("SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v)")).toString(),
              QStringLiteral("1,3"));

    { // a committed savepoint is still undone by its outer transaction's rollback
        TOdbcTransaction outer(s);
        {
            TOdbcTransaction inner(s);
            ASSERT_TRUE(s.exec(QStringLiteral("DELETE FROM t")));
            ASSERT_TRUE(inner.commit());
        }
        EXPECT_EQ(count(), 0);
        ASSERT_TRUE(outer.rollback());
    }
    EXPECT_EQ(count(), 2);

    TOdbcSession closed;
    TOdbcTransaction none(closed);
    EXPECT_FALSE(none.isActive());
    EXPECT_FALSE(none.commit());
}

TEST(FloatFormatTest, DigitPlaceholderPatterns) {
    const QLocale au(QLocale::English, QLocale::Australia);
    struct Case {
        double value;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {1234.5, "##,###,##0.00", "1,234.50"},
        {1234567.891, "###,###,##0.00", "1,234,567.89"},
        {0.26, "####0.0000", "0.2600"},
        {2.675, "####0.00", "2.68"}, // half away from zero on the decimal value
        {-1.005, "####0.00", "-1.01"},
        {-0.001, "####0.00", "0.00"}, // no minus on a value that rounds to zero
        {0, "####0.00", "0.00"},
        {81.9, "$0.00", "$81.90"},
        {1.5, "#.##", "1.5"},
        {12.0, "0", "12"},
        {999.999, "##,##0.00", "1,000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.value, QString::fromLatin1(c.pattern), au), QString::fromLatin1(c.expected))
            << c.pattern << " " << c.value;
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatFloat(1234.5, QStringLiteral("##,###,##0.00"), de), QStringLiteral("1.234,50"));
}

} // namespace
