#include "tests/support/TestHome.h"

#include "framework/OdbcConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace TestHome {
namespace {
std::unique_ptr<QTemporaryDir> g_home;
std::atomic<int> g_counter{0};

void setEnv(const char* name, const QString& value) {
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}

void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(text.toUtf8());
}
} // namespace

void setUp() {
    if (g_home)
        return;
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ohmix-test-XXXXXX"));
    if (!g_home->isValid())
        std::abort();
    if (driverPath().isEmpty()) {
        std::fputs("The SQLite ODBC driver (libsqlite3odbc.so, package libsqliteodbc) is not installed.\n",
                   stderr);
        std::abort();
    }
    const QString r = g_home->path();
    for (const char* sub : {"config", "data", "cache", "runtime", "odbcsys", "app", "db"})
        QDir(r).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(r + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", r);
    setEnv("XDG_CONFIG_HOME", r + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", r + QStringLiteral("/data"));
    setEnv("XDG_CACHE_HOME", r + QStringLiteral("/cache"));
    setEnv("XDG_RUNTIME_DIR", r + QStringLiteral("/runtime"));
    setEnv("ODBCSYSINI", r + QStringLiteral("/odbcsys"));
    setEnv("ODBCINI", odbcIniPath());
    setEnv("OHMIX_HOME", appFolder());

    writeFile(r + QStringLiteral("/odbcsys/odbcinst.ini"),
              QStringLiteral("[SQLite3 ODBC Driver]\nDescription=SQLite3 ODBC Driver\nDriver=%1\nSetup=%1\n"
                             "UsageCount=1\n")
                  .arg(driverPath()));
    writeFile(r + QStringLiteral("/odbcsys/odbc.ini"), QString());
    writeFile(odbcIniPath(), QString());
}

void tearDown() {
    g_home.reset();
}

QString root() {
    return g_home ? g_home->path() : QString();
}
QString appFolder() {
    return root() + QStringLiteral("/app");
}
QString odbcIniPath() {
    return root() + QStringLiteral("/.odbc.ini");
}
QString driverPath() {
    return OdbcConfig::FindDriverLibrary(QStringLiteral("libsqlite3odbc.so"));
}

QString newDatabasePath(const QString& stem) {
    return QStringLiteral("%1/db/%2-%3.mrdb").arg(root(), stem).arg(++g_counter);
}

QString newDatabaseFile(const QString& stem) {
    const QString path = newDatabasePath(stem);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        std::abort();
    return path;
}

QString sqliteConnectionString(const QString& databasePath) {
    return QStringLiteral("DRIVER=SQLite3 ODBC Driver;Database=%1;LongNames=0;Timeout=1000;NoTXN=0;"
                          "SyncPragma=NORMAL;StepAPI=0;NoCreat=0;")
        .arg(databasePath);
}

void registerDataSource(const QString& name, const QString& databasePath) {
    QFile f(odbcIniPath());
    if (!f.open(QIODevice::Append))
        std::abort();
    QTextStream out(&f);
    out << "[" << name << "]\nDriver=SQLite3 ODBC Driver\nDatabase=" << databasePath
        << "\nTimeout=1500\nNoTXN=0\nSyncPragma=NORMAL\nStepAPI=0\n\n";
}

QString testData(const QString& relative) {
    return QStringLiteral(OHMIX_TEST_DATA "/") + relative;
}
QString publishedData(const QString& relative) {
    return QDir::cleanPath(QStringLiteral(OHMIX_TEST_DATA "/published/") + relative);
}

} // namespace TestHome
