#include "cli/CliCommand.h"
#include "core/Texts.h"
#include "core/Version.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {
std::vector<const CliCommand*>& commands() {
    static std::vector<const CliCommand*> list;
    return list;
}

const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("show this text"));
const QCommandLineOption kVersion(QStringLiteral("version"), QStringLiteral("show the version"));

void printHelp() {
    CliOut(QStringLiteral(
        "Usage: ohmix-cli COMMAND [ARGUMENTS]\n\n"
        "Ohmix (Kilowise) without windows: the same operations as the desktop program.\n\n"
        "Options:\n"
        "  --help       show this text (after a command: that command's options)\n"
        "  --version    show the version\n\n"
        "The database of a command: --db FILE names a database file; --home DIR (or the\n"
        "environment variable OHMIX_HOME) an application folder, whose working database is used.\n"
        "A folder that has never been used is set up as the desktop program sets it up (its\n"
        "folders and databases; the ODBC data sources are not changed). With neither, the data\n"
        "source \"ohmix\" is used when it is registered, else the desktop program's own folder.\n"));
    if (!commands().empty())
        CliOut(QStringLiteral("\nCommands:\n"));
    for (const CliCommand* c : commands())
        CliOut(QStringLiteral("  %1\n").arg(QString::fromUtf8(c->usage)));
}

// "--name VALUE" (or "-n, --name") for the option list of a command's help.
QString optionSyntax(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString syntax = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        syntax += QLatin1Char(' ') + option.valueName();
    return syntax;
}

void printCommandHelp(const CliCommand& command) {
    QString text = QStringLiteral("Usage: ohmix-cli %1\n\nOptions:\n").arg(QString::fromUtf8(command.usage));
    QList<QCommandLineOption> options = command.options;
    options << kHelp;
    qsizetype width = 0;
    for (const QCommandLineOption& o : options)
        width = std::max(width, optionSyntax(o).size());
    for (const QCommandLineOption& o : options)
        text += QStringLiteral("  %1  %2\n").arg(optionSyntax(o), -int(width)).arg(o.description());
    CliOut(text);
}

int runCommand(const CliCommand& command, const QStringList& args) {
    const QString name = QString::fromUtf8(command.name);
    QCommandLineParser parser;
    parser.addOptions(command.options);
    parser.addOption(kHelp);
    if (!parser.parse(QStringList{QStringLiteral("ohmix-cli ") + name} + args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return CliUsageError(name, parser.errorText());
        const QString& first = unknown.first();
        return CliUsageError(name,
                             QStringLiteral("unknown option %1%2")
                                 .arg(first.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), first));
    }
    if (parser.isSet(kHelp)) {
        printCommandHelp(command);
        return 0;
    }
    return command.run(parser);
}
} // namespace

CliCommand::CliCommand(const char* n, const char* u, QList<QCommandLineOption> o, Run r)
    : name(n), usage(u), options(std::move(o)), run(std::move(r)) {
    commands().push_back(this);
}

// Texts of files and the database are printed within what the commands print: no control
// character of them may reach the terminal (an escape sequence could rewrite what it shows).
void CliOut(const QString& text) {
    std::fputs(Texts::ShownText(text).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void CliErr(const QString& text) {
    std::fputs(Texts::ShownText(text).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

int CliUsageError(const QString& command, const QString& what) {
    CliErr(QStringLiteral("ohmix-cli %1: %2\n(see ohmix-cli %1 --help)\n").arg(command, what));
    return 2;
}

void CliReport(const TResult& result) {
    if (!result.tells())
        return;
    QString text = result.caption + QStringLiteral(": ") + result.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (result.ok())
        CliOut(text + QLatin1Char('\n'));
    else
        CliErr(text + QLatin1Char('\n'));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvels"));
    QCoreApplication::setApplicationName(QStringLiteral("Kilowise"));
    QCoreApplication::setApplicationVersion(Version::Text());

    // The options before the command are the program's; everything after it is the command's.
    QCommandLineParser parser;
    parser.addOption(kHelp);
    parser.addOption(kVersion);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("the command to run"));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(app.arguments())) {
        CliErr(QStringLiteral("ohmix-cli: %1 (see ohmix-cli --help)\n").arg(parser.errorText()));
        return 2;
    }
    QStringList args = parser.positionalArguments();
    if (parser.isSet(kHelp)) {
        printHelp();
        return 0;
    }
    if (parser.isSet(kVersion)) {
        CliOut(QStringLiteral("ohmix-cli (Kilowise) %1\n").arg(Version::Text()));
        return 0;
    }
    if (args.isEmpty()) {
        printHelp();
        return 2;
    }
    const QString name = args.takeFirst();
    for (const CliCommand* c : commands())
        if (name == QLatin1String(c->name))
            return runCommand(*c, args);
    CliErr(QStringLiteral("ohmix-cli: unknown command \"%1\" (see ohmix-cli --help)\n").arg(name));
    return 2;
}
