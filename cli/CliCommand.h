#pragma once

#include "framework/KorvelMessages.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>

#include <functional>

// One sub-command of ohmix-cli. Each command lives in its own source file and registers itself
// with a static CliCommand object that names it, says how it is called and lists its options:
//   const CliCommand cyclesCommand{"cycles", "cycles [--db FILE | --home DIR]\n      list ...",
//                                  {CliDbOption(), CliHomeOption()}, &runCycles};
// main() reads the command's arguments with QCommandLineParser: it answers --help with the
// command's usage and options and refuses an option the command does not have (exit code 2)
// before the run function gets the parsed arguments and returns the exit code.
struct CliCommand {
    using Run = std::function<int(const QCommandLineParser& args)>;
    CliCommand(const char* name, const char* usage, QList<QCommandLineOption> options, Run run);

    const char* name;
    const char* usage; // how it is called, then lines that say what it does; shown by --help
    QList<QCommandLineOption> options;
    Run run;
};

// Prints to stdout / stderr (UTF-8, "\n" line ends). Every control character but the line ends and
// tabs is printed in its visible form (Texts::ShownText); a field from a file or the database that
// must not break the lines it is printed in goes through Texts::ShownField first.
void CliOut(const QString& text);
void CliErr(const QString& text);

// Says what is wrong with a command's arguments ("ohmix-cli NAME: WHAT" and where its help is)
// and gives the exit code for that, 2.
int CliUsageError(const QString& command, const QString& what);

// Prints a result as "caption: text": warnings, errors and questions to stderr, the rest to
// stdout; nothing for a result without text.
void CliReport(const TResult& result);
