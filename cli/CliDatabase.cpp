#include "CliDatabase.h"

#include "CliCommand.h"
#include "DataSources.h"
#include "Schema.h"
#include "TKorvelODBConnect.h"

#include <QDir>
#include <QFileInfo>

QString CliOption(const QStringList& args, const QString& name) {
    const QString flag = QStringLiteral("--") + name;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(flag + QLatin1Char('=')))
            return args[i].mid(flag.size() + 1);
    }
    return QString();
}

bool CliFlag(const QStringList& args, const QString& name) { return args.contains(QStringLiteral("--") + name); }

QStringList CliPositional(const QStringList& args, const QStringList& withValue) {
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            if (!a.contains(QLatin1Char('=')) && withValue.contains(a.mid(2)))
                ++i;
            continue;
        }
        out << a;
    }
    return out;
}

AppFolders CliFolders(const QStringList& args) {
    // The resolver skips its first argument, the program name.
    return AppFolders::ForApplicationFolder(AppFolders::ResolveApplicationFolder(QStringList{QString()} + args));
}

bool CliFolderNamed(const QStringList& args) {
    return !CliOption(args, QStringLiteral("home")).isEmpty() ||
           !qEnvironmentVariable("OHMIX_HOME").isEmpty();
}

bool CliSetUpFolder(const AppFolders& folders, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QStringList notMade = folders.EnsureFolders();
    if (!notMade.isEmpty())
        CliErr(folders.FoldersNotMadeText(notMade)
                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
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
                     DataSources::DriverInstallCommands()
                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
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

bool CliOpenDatabase(TKorvelODBConnect& db, const QStringList& args, QString* error) {
    // A connection that fails is named on stderr.
    QObject::connect(&db, &TKorvelODBConnect::reported, &db,
                     [](const TResult& report) { CliReport(report); });
    QString file = CliOption(args, QStringLiteral("db"));
    if (file.isEmpty() && !CliFolderNamed(args) &&
        !db.GetDriverFromDataSourceName(DataSources::WorkingDataSource).isEmpty()) {
        db.setDSNLessConnection(false);
        db.setDatasourceName(DataSources::WorkingDataSource);
        db.setConnected(true);
        return true;
    }
    if (file.isEmpty()) {
        const AppFolders folders = CliFolders(args);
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
            *error = QStringLiteral("The database file \"%1\" cannot be used: its path contains a \";\", which the "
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

QString CliDatabaseFile(const TKorvelODBConnect& db) { return db.DatabaseName(); }
