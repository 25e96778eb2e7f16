#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs ohmix-cli (its path given to the test program as OHMIX_CLI_PATH) and keeps what it said.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

#ifdef OHMIX_CLI_PATH
// With the test program's environment, or the one given.
inline CliRun cli(const QStringList& args,
                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral(OHMIX_CLI_PATH), args);
    p.waitForFinished(300000);
    return CliRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                  QString::fromUtf8(p.readAllStandardError())};
}
#endif
