#pragma once

#include "framework/KorvelMessages.h"

#include <QString>
#include <QStringList>

#include <vector>

struct AppFolders;
class TKorvelODBConnect;
class TOdbcSession;

// The three database files of the database folder.
inline const QString kMeterReadingsFile = QStringLiteral("MeterReadings.mrdb");
inline const QString kSampleDatabaseFile = QStringLiteral("MeterReading.sample.mrdb");
inline const QString kSolarExposureFile = QStringLiteral("SolarExposure.mrdb");
// The table alteration list read at start-up from the database folder.
inline const QString kAlterTableListFile = QStringLiteral("AlterTableList.csv");

// Which schema a database file carries. The working and the sample database share one.
enum class SchemaKind { MeterReadings, SolarExposure };

// The newest schema version this program knows for a kind of database. A file's version is kept
// in SQLite's user_version; version n is made by resources/schema/<kind>.v<n>.sql.
int LatestSchemaVersion(SchemaKind kind);
// The schema version of an open database (0 for a file this program never set up), -1 on failure.
int SchemaVersion(TOdbcSession& session);

// Brings an open database up to the newest schema version: every missing version is applied in a
// transaction of its own. Existing tables and rows are left alone. An error that says why when a
// version could not be applied; that version is then rolled back completely.
TResult ApplySchema(TOdbcSession& session, SchemaKind kind);
// The same for one kind, for callers (and tests) that set up a database of their own.
bool CreateMeterReadingsSchema(TOdbcSession& session);
bool CreateSolarExposureSchema(TOdbcSession& session);

// The DSN-less connection text of the SQLite ODBC driver for a database file.
QString SqliteConnectText(const QString& databaseFile);

// Makes a new database file: an empty file, which SQLite opens as a new database. Connections never
// make a missing database file (see NoCreateConnectText), so this is how a database comes into
// being. An error that says why when the file exists or cannot be made.
TResult CreateEmptyDatabaseFile(const QString& file);

// Whether the file can be opened as an SQLite database: an empty file can (SQLite makes a new
// database of it); anything else must start with SQLite's file header. An error says what is
// wrong, in words that follow "The file ... cannot be used: ".
TResult CheckSqliteFile(const QString& file);

struct DatabaseFileResult {
    enum Outcome {
        Created,  // the file was missing and has been made
        Upgraded, // the file lacked schema versions, which were added
        UpToDate, // nothing to do: the file was not touched
        Newer,    // made by a newer program: left alone
        Refused   // not usable (not a database, cannot be opened or created): left alone
    };
    QString path;
    Outcome outcome = UpToDate;
    // What to tell the user: a warning ("Database not usable") for a refused file, nothing else.
    TResult result;
};

// Creates "MeterReadings.mrdb", "MeterReading.sample.mrdb" (with its sample rows) and
// "SolarExposure.mrdb" in the database folder when they are missing, and brings existing ones up
// to the newest schema version. A new file is built under a temporary name and renamed when it is
// complete, so a failure never leaves a half-made database behind. A file that is not a database
// is never overwritten: its result tells which file it is, and the others are still handled. A
// database folder that cannot be made refuses all three; the first result tells why.
std::vector<DatabaseFileResult> EnsureDatabaseFiles(const QString& databaseFolder);

// The database step of setting up an application folder, for the desktop start-up (once the
// driver is known to be there) and for ohmix-cli, which must not touch the data sources or the
// settings: EnsureDatabaseFiles in the folders' database folder. Nothing when that folder is not
// there, since the folder step has named it already.
std::vector<DatabaseFileResult> CreateDatabases(const AppFolders& folders);

// One column line of the table alteration list.
struct TColumn {
    QString table;
    QString column;
    QString type;
    QString defaultValue;
};

enum class ColumnChange { AlreadyThere, Added, Rejected };

// Adds one column unless the table has a column of exactly that name. A rejected ALTER TABLE is
// not reported to the user (the caller may look at the result).
ColumnChange AddColumnIfMissing(TKorvelODBConnect& db, const QString& table, const QString& column,
                                const QString& defaultValue, const QString& type);

struct AlterationResult {
    bool listFound = false;         // the list file exists
    bool stoppedForVersion = false; // the list needs a newer program; the file was left unchanged
    bool rewritten = false;         // the file was written back
    int statementsRun = 0;          // statements of the table section that the database accepted
    int statementsRejected = 0;
    int columnsAdded = 0;
    int columnsPresent = 0;
    int columnsRejected = 0;
    // A warning ("Table alteration list") per malformed line, and for a list that cannot be read
    // or written back.
    TResults problems;
    // When stoppedForVersion: whether to download a newer program, asked with the information
    // icon; on Yes the caller opens downloadPage.
    TResult newerProgramQuestion;
    QString downloadPage;
};

// Brings the database of db up to date from the database folder's "AlterTableList.csv": runs the
// statements of its table section and adds the columns of its column lines that are missing, then
// marks the list as executed. A list that requires a newer program than versionText stops there,
// with the question the caller asks.
AlterationResult ApplyTableAlterations(const QString& databaseFolder, TKorvelODBConnect& db,
                                       const QString& versionText);

// Compares two version texts as Version::CompareTexts does: by their leading dotted numbers
// ("0.10.0.1" is newer than "0.9.0.1"), else as plain texts.
int CompareVersionTexts(const QString& a, const QString& b);
