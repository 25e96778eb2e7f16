#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs ohmix-cli (its path given to the test program as OHMIX_CLI_PATH) and keeps what it said.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

#ifdef OHMIX_CLI_PATH
inline CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(OHMIX_CLI_PATH), args);
    p.waitForFinished(300000);
    return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
#endif
