#include "cli/CliDatabase.h"

#include "cli/CliCommand.h"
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

bool CliSetUpFolder(const AppFolders& folders, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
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
            return fail(
                QStringLiteral("The working database \"%1\" is missing, but this folder has been used "
                               "before (it holds %2), so no new, empty one is made in its place.\n"
                               "Restore it from a backup (ohmix-cli restore FILE --home %3), or name the "
                               "database with --db FILE.")
                    .arg(QDir::toNativeSeparators(working), others.join(QStringLiteral(" and ")),
                         QDir::toNativeSeparators(folders.exeFolder)));
    }
    if (!DataSources::SqliteDriverInstalled())
        return fail(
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
            return fail(QStringLiteral("The working database \"%1\" cannot be used.")
                            .arg(QDir::toNativeSeparators(working)));
    if (!QFileInfo::exists(working))
        return fail(
            QStringLiteral("The database folder \"%1\" cannot be made, so there is no working database.")
                .arg(QDir::toNativeSeparators(folders.databaseFolder)));
    return true;
}

bool CliOpenDatabase(TKorvelODBConnect& db, const CliDatabaseChoice& choice, QString* error) {
    // A connection that fails is named on stderr.
    QObject::connect(&db, &TKorvelODBConnect::reported, &db,
                     [](const TResult& report) { CliReport(report); });
    QString file = choice.dbFile;
    if (file.isEmpty() && !CliFolderNamed(choice.home) &&
        !db.GetDriverFromDataSourceName(DataSources::WorkingDataSource).isEmpty()) {
        db.setDSNLessConnection(false);
        db.setDatasourceName(DataSources::WorkingDataSource);
        // The file the data source names must be there: a connection never makes it anew.
        const QString named = db.DatabaseFile();
        if (!named.isEmpty() && !QFileInfo::exists(named)) {
            if (error)
                *error =
                    QStringLiteral("The database file \"%1\" that the data source \"ohmix\" names does not "
                                   "exist.")
                        .arg(named);
            return false;
        }
        db.setConnected(true);
        return true;
    }
    if (file.isEmpty()) {
        const AppFolders folders = CliFolders(choice.home);
        if (!CliSetUpFolder(folders, error))
            return false;
        file = folders.workingDatabaseFile;
    }
    if (!QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("The database file \"%1\" does not exist.").arg(file);
        return false;
    }
    if (!PathFitsConnectText(file)) {
        // The connection text would end the file name at the ";" and open another file.
        if (error)
            *error = QStringLiteral(
                         "The database file \"%1\" cannot be used: its path contains a \";\", which the "
                         "ODBC connection cannot carry.")
                         .arg(file);
        return false;
    }
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(file);
    db.setConnected(true);
    return true;
}

QString CliDatabaseFile(const TKorvelODBConnect& db) {
    return db.DatabaseName();
}

bool CliOpenSession(TOdbcSession& session, const QCommandLineParser& args) {
    TKorvelODBConnect db;
    QString error;
    if (!CliOpenDatabase(db, CliDatabaseChoice::Of(args), &error)) {
        CliErr(error + QLatin1Char('\n'));
        return false;
    }
    if (!session.open(db)) {
        CliErr(QStringLiteral("The database cannot be opened: %1\n").arg(session.lastError()));
        return false;
    }
    return true;
}
