// How ohmix-cli reads its command line: the version, the help of the program and of each command,
// and the refusals of arguments a command does not take, which change nothing.
#include "core/AppFolders.h"
#include "core/Version.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString newFolder(const char* name) {
    return TestHome::root() + QLatin1Char('/') + QLatin1String(name);
}

TEST(CliArguments, VersionIsTheDesktopProgramsVersionText) {
    const CliRun r = cli({QStringLiteral("--version")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("ohmix-cli (Kilowise) %1\n").arg(Version::Text()));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(CliArguments, ProgramHelpListsTheCommands) {
    const struct {
        QStringList args;
        int code;
    } cases[] = {{{QStringLiteral("--help")}, 0}, {{QStringLiteral("-h")}, 0}, {{}, 2}};
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.startsWith(QLatin1String("Usage: ohmix-cli COMMAND"))) << r.out.toStdString();
        for (const char* command : {"convert", "import", "import-weather", "cycles", "analyse", "backup",
                                    "restore", "vacuum", "folders"})
            EXPECT_TRUE(r.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command)))) << command;
    }
    const CliRun unknown = cli({QStringLiteral("frobnicate")});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(unknown.err.contains(QLatin1String("unknown command \"frobnicate\"")))
        << unknown.err.toStdString();
}

// --help of a command names its call and every option it takes, and runs nothing: a folder named
// with it is not set up.
TEST(CliArguments, EachCommandHasItsOwnHelp) {
    const struct {
        const char* command;
        QStringList options;
    } cases[] = {
        {"convert",
         {"--peak-start N", "--peak-end N", "--shoulder-start N", "--shoulder-end N", "--offpeak-start N",
          "--offpeak-end N", "--dual-rate", "--cycle-from D", "--cycle-to D", "--rate1-from D",
          "--rate1-to D", "--rate2-from D", "--rate2-to D", "--nmi NMI", "--out DIR", "--home DIR"}},
        {"import",
         {"--db FILE", "--home DIR", "--nmi NMI", "--import-last-day", "--no-sql-record", "--no-backup",
          "--progress"}},
        {"import-weather", {"--db FILE", "--home DIR"}},
        {"cycles", {"--db FILE", "--home DIR"}},
        {"analyse", {"--cycle ID", "--month NAME", "--inc-gst", "--db FILE", "--home DIR"}},
        {"backup", {"--home DIR"}},
        {"restore", {"--list", "--home DIR"}},
        {"vacuum", {"--db FILE", "--home DIR"}},
        {"folders", {"--home DIR"}},
    };
    const QString home = newFolder("help-only");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun r =
            cli({QLatin1String(c.command), QStringLiteral("--help"), QStringLiteral("--home"), home});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: ohmix-cli %1").arg(QLatin1String(c.command))))
            << r.out.toStdString();
        for (const QString& option : c.options)
            EXPECT_TRUE(r.out.contains(QStringLiteral("\n  ") + option + QLatin1Char(' ')))
                << option.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("-h, --help"))) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home)) << "help set up the folder";
}

TEST(CliArguments, ArgumentsACommandDoesNotTakeAreRefusedAndChangeNothing) {
    const QString home = newFolder("refused");
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"cycles", "--bogus"}, "ohmix-cli cycles: unknown option --bogus"},
        {{"import", "x.nem.csv", "--no-bakup"}, "ohmix-cli import: unknown option --no-bakup"},
        {{"backup", "--db", "x.mrdb"}, "ohmix-cli backup: unknown option --db"},
        {{"restore", "x.bak", "-q"}, "ohmix-cli restore: unknown option -q"},
        {{"analyse", "--cycle"}, "ohmix-cli analyse: Missing value after '--cycle'."},
        {{"cycles", "x.mrdb"}, "ohmix-cli cycles: takes no file (use --db FILE)"},
        {{"vacuum", "x.mrdb"}, "ohmix-cli vacuum: takes no file (use --db FILE)"},
        {{"backup", "x.mrdb"},
         "ohmix-cli backup: backs up the working database of --home DIR and takes no file"},
        {{"folders", "x"}, "ohmix-cli folders: takes no arguments"},
        {{"import"}, "Usage: ohmix-cli import FILE"},
        {{"import-weather", "a.csv", "b.csv"}, "Usage: ohmix-cli import-weather FILE"},
        {{"analyse", "7"}, "Usage: ohmix-cli analyse --cycle ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        // --home first: an option that lacks its value at the end would otherwise take it.
        const CliRun r = cli(QStringList{c.args.first(), QStringLiteral("--home"), home} + c.args.mid(1));
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home)) << "a refused command set up the folder";
}

// folders shows where things are and makes nothing; in a build tree the help is beside the program.
TEST(CliArguments, FoldersShowsWhereTheFilesAreWithoutMakingThem) {
    const QString home = newFolder("shown");
    const AppFolders folders = AppFolders::ForApplicationFolder(home);
    const CliRun r = cli({QStringLiteral("folders"), QStringLiteral("--home"), home});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("Application folder: ") + folders.exeFolder))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Working database: ") + folders.workingDatabaseFile));
    EXPECT_TRUE(lines.contains(QStringLiteral("Backups folder: ") + folders.backupsFolder));
    const QString helpFolder =
        QFileInfo(QStringLiteral(OHMIX_CLI_PATH)).absolutePath() + QStringLiteral("/help/");
    EXPECT_TRUE(lines.contains(QStringLiteral("Help folder: ") + helpFolder)) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(helpFolder + QStringLiteral("index.htm")));
    EXPECT_FALSE(QFileInfo::exists(home));
}

} // namespace
