// ohmix-cli folders: where the program keeps its files and finds its help, changing nothing.
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"

#include <QDir>

namespace {

int runFolders(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("folders"),
                             QStringLiteral("takes no arguments besides --home DIR"));
    const AppFolders folders = CliFolders(CliDatabaseChoice::Of(args).home);
    const std::pair<const char*, QString> lines[] = {
        {"Application folder", folders.exeFolder},        {"Working database", folders.workingDatabaseFile},
        {"Sample database", folders.sampleDatabaseFile},  {"Backups folder", folders.backupsFolder},
        {"Import files folder", folders.csvExportFolder}, {"Help folder", folders.helpFolder},
    };
    QString out;
    for (const auto& [what, path] : lines)
        out += QStringLiteral("%1: %2\n").arg(QLatin1String(what), QDir::toNativeSeparators(path));
    CliOut(out);
    return 0;
}

const CliCommand foldersCommand{
    "folders",
    "folders [--home DIR]           show where the databases, backups and help pages are",
    {CliHomeOption()},
    runFolders};

} // namespace
