#include "cli/CliDatabase.h"

#include "cli/CliCommand.h"
#include "core/Backups.h"
#include "core/DataSources.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>
#include <QFileInfo>

QCommandLineOption CliDbOption() {
    return QCommandLineOption(QStringLiteral("db"), QStringLiteral("the database file to use"),
                              QStringLiteral("FILE"));
}

QCommandLineOption CliHomeOption() {
    return QCommandLineOption(QStringLiteral("home"),
                              QStringLiteral("the application folder (default: OHMIX_HOME)"),
                              QStringLiteral("DIR"));
}

CliDatabaseChoice CliDatabaseChoice::Of(const QCommandLineParser& args) {
    // value() of an option the command does not have would only warn.
    const QStringList given = args.optionNames();
    CliDatabaseChoice choice;
    if (given.contains(QStringLiteral("db")))
        choice.dbFile = args.value(QStringLiteral("db"));
    if (given.contains(QStringLiteral("home")))
        choice.home = args.value(QStringLiteral("home"));
    return choice;
}

AppFolders CliFolders(const QString& home) {
    return AppFolders::ForThisProgram(AppFolders::ApplicationFolderFor(home));
}

bool CliFolderNamed(const QString& home) {
    return !home.isEmpty() || !qEnvironmentVariable("OHMIX_HOME").isEmpty();
}

namespace {
const QString kCaption = QStringLiteral("Database");

TResult cannot(const QString& text) {
    return TResult::Error(text, kCaption);
}

// Whether the command names no file and no folder and the data source "ohmix" is registered.
bool usesDataSource(TKorvelODBConnect& db, const CliDatabaseChoice& choice) {
    return choice.dbFile.isEmpty() && !CliFolderNamed(choice.home) &&
           !db.GetDriverFromDataSourceName(DataSources::WorkingDataSource).isEmpty();
}

void useDataSource(TKorvelODBConnect& db) {
    db.setDSNLessConnection(false);
    db.setDatasourceName(DataSources::WorkingDataSource);
}
} // namespace

TResult CliSetUpFolder(const AppFolders& folders) {
    if (const TResult paths = folders.CheckDatabasePaths(); paths.failed())
        return paths;
    const QStringList notMade = folders.EnsureFolders();
    if (!notMade.isEmpty())
        CliErr(folders.FoldersNotMadeText(notMade).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
               QLatin1Char('\n'));

    const QString working = folders.workingDatabaseFile;
    if (!QFileInfo::exists(working)) {
        QStringList others;
        for (const QString& file : {folders.sampleDatabaseFile, folders.solarExposureDatabaseFile})
            if (QFileInfo::exists(file))
                others << QDir::toNativeSeparators(file);
        if (!others.isEmpty())
            return cannot(
                QStringLiteral("The working database \"%1\" is missing, but this folder has been used "
                               "before (it holds %2), so no new, empty one is made in its place.\n"
                               "Restore it from a backup (ohmix-cli restore FILE --home %3), or name the "
                               "database with --db FILE.")
                    .arg(QDir::toNativeSeparators(working), others.join(QStringLiteral(" and ")),
                         QDir::toNativeSeparators(folders.exeFolder)));
    }
    if (!DataSources::SqliteDriverInstalled())
        return cannot(
            QStringLiteral("The ODBC driver \"%1\" is not installed, so the databases of %2 cannot be set "
                           "up. These commands install and register it:\n%3")
                .arg(DataSources::DriverName, QDir::toNativeSeparators(folders.exeFolder),
                     DataSources::DriverInstallCommands().replace(QStringLiteral("\r\n"),
                                                                  QStringLiteral("\n"))));
    const std::vector<DatabaseFileResult> databases = CreateDatabases(folders);
    for (const DatabaseFileResult& r : databases)
        CliReport(r.result);
    for (const DatabaseFileResult& r : databases)
        if (r.path == working && r.outcome == DatabaseFileResult::Refused)
            return cannot(QStringLiteral("The working database \"%1\" cannot be used.")
                              .arg(QDir::toNativeSeparators(working)));
    if (!QFileInfo::exists(working))
        return cannot(
            QStringLiteral("The database folder \"%1\" cannot be made, so there is no working database.")
                .arg(QDir::toNativeSeparators(folders.databaseFolder)));
    return TResult::Done();
}

TResult CliOpenDatabase(TKorvelODBConnect& db, const CliDatabaseChoice& choice) {
    for (const TResult& warning : Backups::CountSettingWarnings())
        CliReport(warning);
    // A connection that fails is named on stderr.
    QObject::connect(&db, &TKorvelODBConnect::reported, &db,
                     [](const TResult& report) { CliReport(report); });
    QString file = choice.dbFile;
    if (usesDataSource(db, choice)) {
        useDataSource(db);
        // The file the data source names must be there: a connection never makes it anew.
        const QString named = db.DatabaseFile();
        if (!named.isEmpty() && !QFileInfo::exists(named))
            return cannot(QStringLiteral("The database file \"%1\" that the data source \"ohmix\" names does "
                                         "not exist.")
                              .arg(named));
        db.setConnected(true);
        return TResult::Done();
    }
    if (file.isEmpty()) {
        const AppFolders folders = CliFolders(choice.home);
        if (const TResult setUp = CliSetUpFolder(folders); setUp.failed())
            return setUp;
        file = folders.workingDatabaseFile;
    }
    if (const QString problem = SqlitePathProblem(file); !problem.isEmpty())
        return cannot(QStringLiteral("The database file \"%1\" cannot be used: %2").arg(file, problem));
    if (!QFileInfo::exists(file))
        return cannot(QStringLiteral("The database file \"%1\" does not exist.").arg(file));
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(file);
    db.setConnected(true);
    return TResult::Done();
}

QString CliChosenDatabaseFile(const CliDatabaseChoice& choice) {
    if (!choice.dbFile.isEmpty())
        return choice.dbFile;
    TKorvelODBConnect db;
    if (usesDataSource(db, choice)) {
        useDataSource(db);
        return db.DatabaseFile();
    }
    return CliFolders(choice.home).workingDatabaseFile;
}

QString CliDatabaseFile(const TKorvelODBConnect& db) {
    return db.DatabaseName();
}

bool CliOpenSession(TOdbcSession& session, const QCommandLineParser& args) {
    TKorvelODBConnect db;
    if (const TResult opened = CliOpenDatabase(db, CliDatabaseChoice::Of(args)); opened.failed()) {
        CliErr(opened.text + QLatin1Char('\n'));
        return false;
    }
    if (!session.open(db)) {
        CliErr(QStringLiteral("The database cannot be opened: %1\n").arg(session.lastError()));
        return false;
    }
    return true;
}
