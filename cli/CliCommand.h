#pragma once

#include "KorvelMessages.h"

#include <QStringList>

#include <functional>

// One sub-command of ohmix-cli. Each command lives in its own source file and registers itself
// with a static CliCommand object:
//   static CliCommand convertCommand{"convert", "convert NEMFILE [options]  ...", &runConvert};
// The run function gets the arguments after the command name and returns the exit code.
struct CliCommand {
    using Run = std::function<int(const QStringList& args)>;
    CliCommand(const char* name, const char* usage, Run run);

    const char* name;
    const char* usage;  // one or more lines for --help
    Run run;
};

// Prints to stdout / stderr (UTF-8, "\n" line ends).
void CliOut(const QString& text);
void CliErr(const QString& text);
// Prints a result as "caption: text": warnings, errors and questions to stderr, the rest to
// stdout; nothing for a result without text.
void CliReport(const TResult& result);
