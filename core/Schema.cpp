#include "core/Schema.h"

#include "core/AppFolders.h"
#include "core/Version.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TOdbcTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <memory>

// The schema scripts are compiled into the library (shell/schema.qrc); a static library needs
// its resources registered by hand.
static void RegisterSchemaResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(schema);
        return true;
    }();
    (void)registered;
}

namespace {

const QString kDownloadPage = QStringLiteral("https://kilowise.example/downloads/KilowiseSetup.zip");
const QString kSampleDataScript = QStringLiteral(":/schema/MeterReading.sample.data.sql");

QString KindName(SchemaKind kind) {
    return kind == SchemaKind::MeterReadings ? QStringLiteral("MeterReadings")
                                             : QStringLiteral("SolarExposure");
}

QString ScriptPath(SchemaKind kind, int version) {
    return QStringLiteral(":/schema/%1.v%2.sql").arg(KindName(kind)).arg(version);
}

QString ReadResource(const QString& path) {
    RegisterSchemaResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Splits a script into its statements at the ";" that end them. Semicolons inside quoted texts,
// quoted names and comments do not end a statement; comments are dropped.
QStringList SplitSqlScript(const QString& script) {
    QStringList statements;
    QString current;
    QChar closing; // the character that ends the quoted text we are in, or null
    const int n = script.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (!closing.isNull()) {
            current += c;
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == u'-' && next == u'-') {
            while (i < n && script.at(i) != u'\n')
                ++i;
            current += u'\n';
            continue;
        }
        if (c == u'/' && next == u'*') {
            i += 2;
            while (i + 1 < n && !(script.at(i) == u'*' && script.at(i + 1) == u'/'))
                ++i;
            ++i;
            current += u' ';
            continue;
        }
        if (c == u';') {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`')
            closing = c;
        else if (c == u'[')
            closing = u']';
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// An "ALTER TABLE ... ADD COLUMN" whose column the table already has (added by an alteration list,
// for instance) has nothing left to do: SQLite knows no "IF NOT EXISTS" for columns.
bool ColumnAlreadyThere(const QString& sql, const QString& error) {
    static const QRegularExpression addColumn(
        QStringLiteral("^\\s*ALTER\\s+TABLE\\s+\\S+\\s+ADD\\s+COLUMN\\s"),
        QRegularExpression::CaseInsensitiveOption);
    return addColumn.match(sql).hasMatch() &&
           error.contains(QLatin1String("duplicate column name"), Qt::CaseInsensitive);
}

const QString kSchemaCaption = QStringLiteral("Database Schema");

// Runs every statement of a script inside one transaction; nothing of it stays on failure. The
// error names the statement the database refused.
TResult RunScriptInTransaction(TOdbcSession& session, const QString& script, const QString& extraStatement) {
    QStringList statements = SplitSqlScript(script);
    if (!extraStatement.isEmpty())
        statements << extraStatement;
    TOdbcTransaction transaction(session);
    if (!transaction.isActive())
        return TResult::Error(session.lastError(), kSchemaCaption);
    for (const QString& sql : statements)
        if (!session.exec(sql) && !ColumnAlreadyThere(sql, session.lastError()))
            return TResult::Error(session.lastError() + QStringLiteral("\r\n") + sql.left(200),
                                  kSchemaCaption);
    if (!transaction.commit())
        return TResult::Error(session.lastError(), kSchemaCaption);
    return TResult::Done();
}

const QString kNotUsableCaption = QStringLiteral("Database not usable");
// A new database file is built under its name with this added, and renamed once complete.
const QString kBuildingSuffix = QStringLiteral(".creating");
const QString kAlterationCaption = QStringLiteral("Table alteration list");

DatabaseFileResult Refuse(const QString& path, const QString& text) {
    DatabaseFileResult r;
    r.path = path;
    r.outcome = DatabaseFileResult::Refused;
    r.result = TResult::Warning(text, kNotUsableCaption);
    return r;
}

DatabaseFileResult CreateDatabaseFile(const QString& path, SchemaKind kind, bool withSampleData) {
    // Built under a temporary name and renamed once complete: an interrupted or failed creation
    // never leaves a half-made database under the real name.
    const QString building = path + kBuildingSuffix;
    if (QFileInfo::exists(building) && !QFile::remove(building))
        return Refuse(path,
                      QStringLiteral("The database \"%1\" could not be created: the unfinished file \"%2\" "
                                     "of an earlier attempt cannot be removed.")
                          .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(building)));
    TResult made = CreateEmptyDatabaseFile(building);
    if (made.ok()) {
        TOdbcSession session;
        if (!session.open(SqliteConnectText(building)))
            made = TResult::Error(session.lastError(), kSchemaCaption);
        else
            made = ApplySchema(session, kind);
        if (made.ok() && withSampleData)
            made = RunScriptInTransaction(session, ReadResource(kSampleDataScript), QString());
    }
    QString error = made.text;
    bool ok = made.ok();
    if (ok && !QFile::rename(building, path)) {
        ok = false;
        error = QFileInfo::exists(path) ? QStringLiteral("another file of that name appeared meanwhile.")
                                        : QStringLiteral("the finished file could not be renamed.");
    }
    if (!ok) {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
        return Refuse(path, QStringLiteral("The database \"%1\" could not be created:\r\n%2")
                                .arg(QDir::toNativeSeparators(path), error));
    }
    DatabaseFileResult r;
    r.path = path;
    r.outcome = DatabaseFileResult::Created;
    return r;
}

DatabaseFileResult EnsureDatabaseFile(const QString& path, SchemaKind kind, bool withSampleData) {
    // A new file is built under a longer name first.
    if (const QString problem = SqlitePathProblem(path + kBuildingSuffix); !problem.isEmpty())
        return Refuse(path,
                      QStringLiteral("The database \"%1\" cannot be used: %2 Move Ohmix to another folder.")
                          .arg(QDir::toNativeSeparators(path), problem));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return CreateDatabaseFile(path, kind, withSampleData);

    const QString shown = QDir::toNativeSeparators(path);
    if (const TResult sqlite = CheckSqliteFile(path); sqlite.failed())
        return Refuse(path,
                      QStringLiteral("The file \"%1\" cannot be used as a database: %2\r\n\r\n"
                                     "The file was left as it is. Move or rename it, and a new database "
                                     "is created in its place at the next start.")
                          .arg(shown, sqlite.text));

    TOdbcSession session;
    if (!session.open(SqliteConnectText(path)))
        return Refuse(
            path,
            QStringLiteral("The database \"%1\" cannot be opened:\r\n%2").arg(shown, session.lastError()));
    const int version = SchemaVersion(session);
    if (version < 0)
        return Refuse(path, QStringLiteral("The file \"%1\" cannot be read as a database:\r\n%2\r\n\r\n"
                                           "The file was left as it is.")
                                .arg(shown, session.lastError()));
    DatabaseFileResult r;
    r.path = path;
    const int latest = LatestSchemaVersion(kind);
    if (version == latest) {
        r.outcome = DatabaseFileResult::UpToDate;
        return r;
    }
    if (version > latest) {
        r.outcome = DatabaseFileResult::Newer;
        return r;
    }
    if (const TResult applied = ApplySchema(session, kind); applied.failed())
        return Refuse(path,
                      QStringLiteral("The database \"%1\" could not be brought up to date:\r\n%2\r\n\r\n"
                                     "It was left as it was.")
                          .arg(shown, applied.text));
    r.outcome = DatabaseFileResult::Upgraded;
    return r;
}

bool IsPlainName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

int LatestSchemaVersion(SchemaKind kind) {
    RegisterSchemaResources();
    int version = 0;
    while (QFile::exists(ScriptPath(kind, version + 1)))
        ++version;
    return version;
}

int SchemaVersion(TOdbcSession& session) {
    int version = -1;
    const bool ok =
        session.query(QStringLiteral("PRAGMA user_version"), {}, [&version](const QVariantList& row) {
            if (!row.isEmpty())
                version = row.first().toInt();
            return false;
        });
    return ok ? version : -1;
}

TResult ApplySchema(TOdbcSession& session, SchemaKind kind) {
    const int current = SchemaVersion(session);
    if (current < 0)
        return TResult::Error(session.lastError(), kSchemaCaption);
    const int latest = LatestSchemaVersion(kind);
    for (int version = current + 1; version <= latest; ++version) {
        const QString script = ReadResource(ScriptPath(kind, version));
        if (script.isEmpty())
            return TResult::Error(
                QStringLiteral("The schema script %1 is missing.").arg(ScriptPath(kind, version)),
                kSchemaCaption);
        const TResult applied =
            RunScriptInTransaction(session, script, QStringLiteral("PRAGMA user_version = %1").arg(version));
        if (applied.failed())
            return applied;
    }
    return TResult::Done();
}

bool CreateMeterReadingsSchema(TOdbcSession& session) {
    return ApplySchema(session, SchemaKind::MeterReadings).ok();
}

bool CreateSolarExposureSchema(TOdbcSession& session) {
    return ApplySchema(session, SchemaKind::SolarExposure).ok();
}

QString SqliteConnectText(const QString& databaseFile) {
    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(databaseFile);
    return db.ConnectText();
}

TResult CreateEmptyDatabaseFile(const QString& file) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return TResult::Done();
    return TResult::Error(QStringLiteral("The database file \"%1\" could not be made: %2")
                              .arg(QDir::toNativeSeparators(file), f.errorString()),
                          kSchemaCaption);
}

TResult CheckSqliteFile(const QString& file) {
    const auto fail = [](const QString& text) { return TResult::Error(text, kSchemaCaption); };
    const QFileInfo info(file);
    if (!info.exists())
        return fail(QStringLiteral("the file does not exist."));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a file."));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the file cannot be read (%1).").arg(f.errorString()));
    if (f.size() == 0)
        return TResult::Done();
    static const QByteArray header("SQLite format 3\0", 16);
    if (f.read(16) != header)
        return fail(QStringLiteral("it is not an SQLite database file."));
    return TResult::Done();
}

std::vector<DatabaseFileResult> EnsureDatabaseFiles(const QString& databaseFolder) {
    struct Wanted {
        QString name;
        SchemaKind kind;
        bool sample;
    };
    const Wanted wanted[] = {{kMeterReadingsFile, SchemaKind::MeterReadings, false},
                             {kSampleDatabaseFile, SchemaKind::MeterReadings, true},
                             {kSolarExposureFile, SchemaKind::SolarExposure, false}};
    std::vector<DatabaseFileResult> results;
    const QDir folder(databaseFolder);
    if (!QDir().mkpath(databaseFolder)) {
        const QString text =
            QStringLiteral("The database folder \"%1\" does not exist and cannot be created, so "
                           "the databases cannot be set up.")
                .arg(QDir::toNativeSeparators(databaseFolder));
        for (const Wanted& w : wanted)
            results.push_back(Refuse(folder.filePath(w.name), results.empty() ? text : QString()));
        return results;
    }
    for (const Wanted& w : wanted)
        results.push_back(EnsureDatabaseFile(folder.filePath(w.name), w.kind, w.sample));
    return results;
}

std::vector<DatabaseFileResult> CreateDatabases(const AppFolders& folders) {
    if (!QFileInfo(folders.databaseFolder).isDir())
        return {};
    return EnsureDatabaseFiles(folders.databaseFolder);
}

// ---------------------------------------------------------------------------------------------
// Table alteration list

ColumnChange AddColumnIfMissing(TKorvelODBConnect& db, const QString& table, const QString& column,
                                const QString& defaultValue, const QString& type) {
    std::vector<std::unique_ptr<TKorvelField>> fields;
    db.GetColDefProperties(fields, table, QString());
    for (const auto& f : fields)
        if (f->FieldName == column)
            return ColumnChange::AlreadyThere;
    QString sql =
        QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + u' ' + type;
    if (!defaultValue.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultValue;
    return db.ExecDirect(sql, true) ? ColumnChange::Added : ColumnChange::Rejected;
}

int CompareVersionTexts(const QString& a, const QString& b) {
    return Version::CompareTexts(a, b);
}

AlterationResult ApplyTableAlterations(const QString& databaseFolder, TKorvelODBConnect& db,
                                       const QString& versionText) {
    AlterationResult result;
    const QString path = QDir(databaseFolder).filePath(kAlterTableListFile);
    QFile file(path);
    if (!file.exists())
        return result;
    result.listFound = true;
    const QString shown = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text =
            QStringLiteral("The table alteration list \"%1\" cannot be read (%2); the database was "
                           "not brought up to date.")
                .arg(shown, file.errorString());
        result.problems.push_back(TResult::Warning(text, kAlterationCaption));
        return result;
    }
    const QByteArray raw = file.readAll();
    file.close();
    const QString newline = raw.contains("\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = QString::fromUtf8(raw).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty() && raw.endsWith('\n'))
        lines.removeLast(); // the line break that ends the last line opens no further line

    auto malformed = [&](int lineNumber, const QString& line, const QString& what) {
        const QString text = QStringLiteral("Line %1 of the table alteration list \"%2\" %3:\r\n%4\r\n\r\n"
                                            "The line was skipped and kept in the list as it is.")
                                 .arg(lineNumber)
                                 .arg(shown, what, line);
        result.problems.push_back(TResult::Warning(text, kAlterationCaption));
    };

    QStringList output;
    bool tableSection = false;
    int index = 0;
    for (; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        const int lineNumber = index + 1;
        if (line.isEmpty())
            break;
        if (line.contains(QLatin1String("EndTables"))) {
            tableSection = false;
            output << line; // kept, so that the section still ends here on the next pass
            continue;
        }
        if (line.contains(QLatin1String("Tables"))) {
            tableSection = true;
            output << line;
            continue;
        }
        if (tableSection) {
            if (line.contains(QLatin1String("New Tables")))
                continue;
            output << line;
            const int semicolon = line.indexOf(u';');
            if (semicolon < 0) {
                malformed(lineNumber, line, QStringLiteral("has no \";\" ending its statement"));
                continue;
            }
            QString sql = line.left(semicolon + 1);
            sql.remove(u'"');
            if (db.ExecDirect(sql, true))
                ++result.statementsRun;
            else
                ++result.statementsRejected;
            continue;
        }
        if (line.contains(QLatin1String("Ver"))) {
            const int equals = line.indexOf(u'=');
            const int comma = line.indexOf(u',');
            // The version runs from after "=" to the first "," ("Ver=1.2.3.4,,,,"); without a
            // comma it runs to the end of the line.
            const QString required = comma < 0
                                         ? line.mid(equals + 1)
                                         : (comma - 4 > 0 ? line.mid(equals + 1, comma - 4) : QString());
            if (!required.isEmpty() && CompareVersionTexts(versionText, required) < 0) {
                result.stoppedForVersion = true;
                result.newerProgramQuestion =
                    TResult::Question(
                        QStringLiteral("The database needs to be updated, this requires an newer "
                                       "version of Ohmix to be compatible with the updated database") +
                            QStringLiteral("\r\n\r\nWould you like to download a newer version now Y/N"),
                        QStringLiteral("Information"))
                        .withIcon(MessageIcon::Information);
                result.downloadPage = kDownloadPage;
                return result;
            }
            output << line;
            continue;
        }
        if (line.contains(QLatin1String("Exists"))) {
            output << line;
            continue;
        }
        if (line.contains(QLatin1String("Executed")))
            continue;

        // A column line: mark, table, column, type, default.
        const QString rest = line.mid(2);
        const QStringList parts = rest.split(u',');
        if (line.size() < 2 || line.at(1) != u',' || parts.size() < 4) {
            output << line;
            malformed(lineNumber, line,
                      QStringLiteral("is not a column line (mark,table,column,type,default)"));
            continue;
        }
        TColumn c;
        c.table = parts.at(0).trimmed();
        c.column = parts.at(1).trimmed();
        c.type = parts.at(2).trimmed();
        c.defaultValue = QStringList(parts.mid(3)).join(u',').trimmed();
        if (!IsPlainName(c.table) || !IsPlainName(c.column) || c.type.isEmpty() || c.type.contains(u';') ||
            c.defaultValue.contains(u';')) {
            output << line;
            malformed(lineNumber, line,
                      QStringLiteral(
                          "does not name a table, a column and a type (mark,table,column,type,default)"));
            continue;
        }
        output << QStringLiteral("1,") + rest;
        switch (AddColumnIfMissing(db, c.table, c.column, c.defaultValue, c.type)) {
        case ColumnChange::AlreadyThere:
            ++result.columnsPresent;
            break;
        case ColumnChange::Added:
            ++result.columnsAdded;
            break;
        case ColumnChange::Rejected:
            ++result.columnsRejected;
            break;
        }
    }

    if (output.size() <= 1)
        return result;
    // The executed mark becomes the second line. It is inserted, not written over the line that
    // is there, and the lines after an empty line (not processed) stay in the list.
    const int markAt = output.first().contains(QLatin1String("Tables")) &&
                               !output.first().contains(QLatin1String("EndTables"))
                           ? 0
                           : 1;
    output.insert(markAt, QStringLiteral("Executed=true,,,,"));
    output << lines.mid(index);
    QString text = output.join(newline);
    if (raw.endsWith('\n'))
        text += newline;
    const QByteArray bytes = text.toUtf8();
    if (bytes == raw)
        return result;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        const QString message =
            QStringLiteral("The table alteration list \"%1\" could not be written back (%2).")
                .arg(shown, out.errorString());
        result.problems.push_back(TResult::Warning(message, kAlterationCaption));
        return result;
    }
    result.rewritten = true;
    return result;
}
