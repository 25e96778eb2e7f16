#include "CliCommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {
std::vector<const CliCommand*>& commands() {
    static std::vector<const CliCommand*> list;
    return list;
}

QString versionText() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(OHMIX_VERSION_MAJOR)
        .arg(OHMIX_VERSION_MINOR)
        .arg(OHMIX_VERSION_PATCH)
        .arg(OHMIX_VERSION_BUILD);
}

void printHelp() {
    CliOut(QStringLiteral(
        "Usage: ohmix-cli COMMAND [ARGUMENTS]\n\n"
        "Ohmix (Kilowise) without windows: the same operations as the desktop program.\n\n"
        "Options:\n"
        "  --help       show this text\n"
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
}  // namespace

CliCommand::CliCommand(const char* n, const char* u, Run r) : name(n), usage(u), run(std::move(r)) {
    commands().push_back(this);
}

void CliOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void CliErr(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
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
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printHelp();
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        CliOut(QStringLiteral("ohmix-cli (Kilowise) %1\n").arg(versionText()));
        return 0;
    }
    const QString name = args.takeFirst();
    for (const CliCommand* c : commands())
        if (name == QLatin1String(c->name))
            return c->run(args);
    CliErr(QStringLiteral("ohmix-cli: unknown command \"%1\" (see ohmix-cli --help)\n").arg(name));
    return 2;
}
