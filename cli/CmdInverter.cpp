#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/InverterImport.h"

#include <QFileInfo>

namespace {

QString plain(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A connection to a data source by name, or to a file without one.
void connectTo(TKorvelODBConnect& db, const QString& dataSource, const QString& connectText) {
    if (connectText.isEmpty()) {
        db.setDatasourceName(dataSource);
    } else {
        db.setDSNLessConnection(true);
        db.setConnectionString(connectText);
    }
    db.setConnected(true);
}

int runImportInverter(const QCommandLineParser& args) {
    const QString sourceFile = args.value(QStringLiteral("source-file"));
    const QString targetFile = args.value(QStringLiteral("target-file"));
    const QString sourceName = args.value(QStringLiteral("source"));
    const QString targetName = args.value(QStringLiteral("target"));
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("import-inverter"), QStringLiteral("takes no file argument"));
    if ((!sourceFile.isEmpty() && !sourceName.isEmpty()) || (!targetFile.isEmpty() && !targetName.isEmpty()))
        return CliUsageError(
            QStringLiteral("import-inverter"),
            QStringLiteral("name the source and the target once each, by data source or by file"));
    QString sourceText;
    if (!sourceFile.isEmpty()) {
        const InverterImport::SourceConnection connection = InverterImport::SourceConnectText(sourceFile);
        if (connection.result.failed()) {
            CliErr(connection.result.text + QLatin1Char('\n'));
            return 1;
        }
        sourceText = connection.text;
    }
    QString targetText;
    if (!targetFile.isEmpty()) {
        const QString path = QFileInfo(targetFile).absoluteFilePath();
        if (const QString problem = SqlitePathProblem(path); !problem.isEmpty()) {
            CliErr(QStringLiteral("The database file \"%1\" cannot be used: %2\n").arg(targetFile, problem));
            return 1;
        }
        targetText = SqliteConnectText(path);
    }
    TKorvelODBConnect source, target;
    connectTo(source, sourceName.isEmpty() ? InverterImport::kSourceDataSource : sourceName, sourceText);
    connectTo(target, targetName.isEmpty() ? InverterImport::kTargetDataSource : targetName, targetText);
    const bool showProgress = args.isSet(QStringLiteral("progress"));
    const InverterImport::Result r =
        InverterImport::Import(source, target, [showProgress](const InverterImport::Progress& p) {
            if (showProgress)
                CliOut(p.phase == InverterImport::Progress::Reading
                           ? QStringLiteral("read %1\n").arg(p.done)
                           : QStringLiteral("stored %1 of %2\n").arg(p.done).arg(p.total));
            return true;
        });
    if (r.outcome.kind == MessageKind::Error) {
        CliErr(plain(r.outcome.text) + QLatin1Char('\n'));
        return 1;
    }
    CliOut(plain(r.outcome.text) + QLatin1Char('\n'));
    return r.refused > 0 ? 1 : 0;
}

const CliCommand importInverterCommand{
    "import-inverter",
    "import-inverter [--source DSN|--source-file FILE] [--target DSN|--target-file FILE] [--progress]\n"
    "                                 import an inverter database's readings as half-hour averages\n"
    "                                 (data sources \"SunnyRooDatabase\" and \"SunnyRooSQLite\" unless "
    "named)",
    {QCommandLineOption(QStringLiteral("source"), QStringLiteral("the inverter database's data source"),
                        QStringLiteral("DSN")),
     QCommandLineOption(QStringLiteral("source-file"),
                        QStringLiteral("the inverter database file (Access or SQLite)"),
                        QStringLiteral("FILE")),
     QCommandLineOption(QStringLiteral("target"), QStringLiteral("the data source of the intervals database"),
                        QStringLiteral("DSN")),
     QCommandLineOption(QStringLiteral("target-file"),
                        QStringLiteral("the SQLite file of the intervals database"), QStringLiteral("FILE")),
     QCommandLineOption(QStringLiteral("progress"), QStringLiteral("print the progress"))},
    runImportInverter};

} // namespace
