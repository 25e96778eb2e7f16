#include "CliCommand.h"
#include "CliDatabase.h"
#include "Maintenance.h"
#include "TKorvelODBConnect.h"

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

int runBackup(const QStringList& args) {
    const AppFolders folders = CliFolders(args);
    return report(Maintenance::BackupDatabase(folders.workingDatabaseFile, folders.backupsFolder));
}

int runRestore(const QStringList& args) {
    const QStringList files = CliPositional(args, {QStringLiteral("home")});
    if (files.size() != 1) {
        CliErr(QStringLiteral("Usage: ohmix-cli restore FILE [--home DIR]\n"));
        return 2;
    }
    const AppFolders folders = CliFolders(args);
    return report(Maintenance::RestoreDatabase(files.first(), folders.workingDatabaseFile, folders.backupsFolder));
}

int runVacuum(const QStringList& args) {
    TKorvelODBConnect db;
    QString error;
    if (!CliOpenDatabase(db, args, &error)) {
        CliErr(error + QLatin1Char('\n'));
        return 1;
    }
    return report(Maintenance::VacuumDatabase(db));
}

const CliCommand backupCommand{"backup", "backup [--home DIR]            copy the working database into the backups folder",
                               runBackup};
const CliCommand restoreCommand{"restore",
                                "restore FILE [--home DIR]      restore a backup (the replaced database is kept)",
                                runRestore};
const CliCommand vacuumCommand{"vacuum", "vacuum [--db FILE] [--home DIR] rebuild the database to reclaim space",
                               runVacuum};

}  // namespace
