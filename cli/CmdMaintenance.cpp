#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "core/Backups.h"
#include "core/Maintenance.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>

namespace {

int report(const Maintenance::Outcome& o) {
    QString text = o.message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (o.ok)
        CliOut(text + QLatin1Char('\n'));
    else
        CliErr(text + QLatin1Char('\n'));
    return o.ok ? 0 : 1;
}

int runBackup(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("backup"),
                             QStringLiteral("backs up the working database of --home DIR "
                                            "and takes no file"));
    const AppFolders folders = CliFolders(CliDatabaseChoice::Of(args).home);
    return report(Maintenance::BackupDatabase(folders.workingDatabaseFile, folders.backupsFolder));
}

// The copies a restore takes, newest first, one a line: when, what, where.
int listCopies(const AppFolders& folders) {
    const std::vector<Backups::Copy> copies = Backups::List(folders);
    if (copies.empty()) {
        CliOut(QStringLiteral("There are no backups in \"%1\".\n")
                   .arg(QDir::toNativeSeparators(folders.backupsFolder)));
        return 0;
    }
    for (const Backups::Copy& c : copies)
        CliOut(QStringLiteral("%1\t%2\t%3\n")
                   .arg(c.modified.toString(QStringLiteral("yyyy/MM/dd HH:mm")), Backups::KindText(c.kind),
                        QDir::toNativeSeparators(c.path)));
    return 0;
}

int runRestore(const QCommandLineParser& args) {
    const QStringList files = args.positionalArguments();
    const bool list = args.isSet(QStringLiteral("list"));
    if (files.size() != (list ? 0 : 1)) {
        CliErr(QStringLiteral("Usage: ohmix-cli restore FILE [--home DIR]\n"
                              "       ohmix-cli restore --list [--home DIR]\n"));
        return 2;
    }
    const AppFolders folders = CliFolders(CliDatabaseChoice::Of(args).home);
    if (list)
        return listCopies(folders);
    return report(
        Maintenance::RestoreDatabase(files.first(), folders.workingDatabaseFile, folders.backupsFolder));
}

int runVacuum(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("vacuum"), QStringLiteral("takes no file (use --db FILE)"));
    TKorvelODBConnect db;
    QString error;
    if (!CliOpenDatabase(db, CliDatabaseChoice::Of(args), &error)) {
        CliErr(error + QLatin1Char('\n'));
        return 1;
    }
    return report(Maintenance::VacuumDatabase(db));
}

const CliCommand backupCommand{
    "backup",
    "backup [--home DIR]            copy the working database into the backups folder",
    {CliHomeOption()},
    runBackup};
const CliCommand restoreCommand{
    "restore",
    "restore FILE [--home DIR]      restore a backup (the replaced database is kept)\n"
    "  restore --list [--home DIR]    list the backups and the copies taken before imports, newest first",
    {QCommandLineOption(QStringLiteral("list"),
                        QStringLiteral("list the copies a restore takes, newest first")),
     CliHomeOption()},
    runRestore};
const CliCommand vacuumCommand{"vacuum",
                               "vacuum [--db FILE] [--home DIR] rebuild the database to reclaim space",
                               {CliDbOption(), CliHomeOption()},
                               runVacuum};

} // namespace
