#include "CliDatabase.h"

#include "Schema.h"
#include "TKorvelODBConnect.h"

#include <QFileInfo>

QString CliOption(const QStringList& args, const QString& name) {
    const QString flag = QStringLiteral("--") + name;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(flag + QLatin1Char('=')))
            return args[i].mid(flag.size() + 1);
    }
    return QString();
}

bool CliFlag(const QStringList& args, const QString& name) { return args.contains(QStringLiteral("--") + name); }

QStringList CliPositional(const QStringList& args, const QStringList& withValue) {
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            if (!a.contains(QLatin1Char('=')) && withValue.contains(a.mid(2)))
                ++i;
            continue;
        }
        out << a;
    }
    return out;
}

AppFolders CliFolders(const QStringList& args) {
    // The resolver skips its first argument, the program name.
    return AppFolders::ForApplicationFolder(AppFolders::ResolveApplicationFolder(QStringList{QString()} + args));
}

bool CliOpenDatabase(TKorvelODBConnect& db, const QStringList& args, QString* error) {
    QString file = CliOption(args, QStringLiteral("db"));
    if (file.isEmpty() && !db.GetDriverFromDataSourceName(QStringLiteral("ohmix")).isEmpty()) {
        db.setDSNLessConnection(false);
        db.setDatasourceName(QStringLiteral("ohmix"));
        // The file the data source names must be there: a connection never makes it anew.
        const QString named = db.DatabaseFile();
        if (!named.isEmpty() && !QFileInfo::exists(named)) {
            if (error)
                *error =
                    QStringLiteral("The database file \"%1\" that the data source \"ohmix\" names does not "
                                   "exist.")
                        .arg(named);
            return false;
        }
        db.setConnected(true);
        return true;
    }
    if (file.isEmpty())
        file = CliFolders(args).workingDatabaseFile;
    if (!QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("The database file \"%1\" does not exist.").arg(file);
        return false;
    }
    if (!PathFitsConnectText(file)) {
        // The connection text would end the file name at the ";" and open another file.
        if (error)
            *error = QStringLiteral("The database file \"%1\" cannot be used: its path contains a \";\", which the "
                                    "ODBC connection cannot carry.")
                         .arg(file);
        return false;
    }
    db.setDSNLessConnection(true);
    db.setDatabaseType(dbTypes::sqlite);
    db.setDatabaseName(file);
    db.setConnected(true);
    return true;
}

QString CliDatabaseFile(const TKorvelODBConnect& db) { return db.DatabaseName(); }
