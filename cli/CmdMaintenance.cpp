#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "core/Backups.h"
#include "core/DatabaseLock.h"
#include "core/Maintenance.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>

namespace {

// A result as the commands print it: its text alone; what failed or warns on stderr, exit 1.
int report(const TResult& r) {
    QString text = r.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (r.ok())
        CliOut(text + QLatin1Char('\n'));
    else
        CliErr(text + QLatin1Char('\n'));
    return r.ok() ? 0 : 1;
}

int runBackup(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("backup"),
                             QStringLiteral("backs up the working database of --home DIR "
                                            "and takes no file"));
    const AppFolders folders = CliFolders(CliDatabaseChoice::Of(args).home);
    return report(Maintenance::BackupDatabase(folders.workingDatabaseFile, folders.backupsFolder).result);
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
        Maintenance::RestoreDatabase(files.first(), folders.workingDatabaseFile, folders.backupsFolder)
            .result);
}

int runVacuum(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("vacuum"), QStringLiteral("takes no file (use --db FILE)"));
    TKorvelODBConnect db;
    if (const TResult opened = CliOpenDatabase(db, CliDatabaseChoice::Of(args)); opened.failed()) {
        CliErr(opened.text + QLatin1Char('\n'));
        return 1;
    }
    return report(Maintenance::VacuumDatabase(db));
}

// Clears a lock whose program cannot be known, once the user confirms with --yes; says what
// holds it otherwise.
int runUnlock(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("unlock"), QStringLiteral("takes no file (use --db FILE)"));
    const QString file = CliChosenDatabaseFile(CliDatabaseChoice::Of(args));
    if (args.isSet(QStringLiteral("yes")))
        return report(DatabaseLock::ClearLeftOver(file));
    const TResult question = DatabaseLock::ClearQuestion(file);
    if (question.asks()) {
        CliErr(QString(question.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
               QStringLiteral("\nRun the command again with --yes to clear it.\n"));
        return 1;
    }
    DatabaseLock lock(file);
    if (!QFileInfo::exists(lock.lockFileName())) {
        CliOut(QStringLiteral("There is no lock file \"%1\": the database is not locked.\n")
                   .arg(QDir::toNativeSeparators(lock.lockFileName())));
        return 0;
    }
    if (lock.tryLock()) {
        CliOut(QStringLiteral("The lock file \"%1\" was left by a program that has ended; it was cleared.\n")
                   .arg(QDir::toNativeSeparators(lock.lockFileName())));
        return 0;
    }
    CliErr(lock.busyText() + QLatin1Char('\n'));
    return 1;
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
const CliCommand unlockCommand{
    "unlock",
    "unlock [--db FILE | --home DIR] [--yes]\n"
    "      say what holds the database's lock; with --yes clear a lock that may be left over\n"
    "      (one whose program cannot be known); a lock of a program that runs is never cleared",
    {CliDbOption(), CliHomeOption(),
     QCommandLineOption(QStringLiteral("yes"), QStringLiteral("clear a lock that may be left over"))},
    runUnlock};

} // namespace
