#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "framework/TKorvelODBConnect.h"
#include "import/MeterImport.h"
#include "import/WeatherImport.h"

#include <QDir>

namespace {

QString plain(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

int runImport(const QCommandLineParser& args) {
    const QStringList files = args.positionalArguments();
    if (files.size() != 1) {
        CliErr(QStringLiteral(
            "Usage: ohmix-cli import FILE [--db FILE | --home DIR] [--nmi NMI] [--import-last-day] "
            "[--no-sql-record] [--no-backup] [--progress]\n"));
        return 2;
    }
    const CliDatabaseChoice choice = CliDatabaseChoice::Of(args);
    TKorvelODBConnect db;
    if (const TResult opened = CliOpenDatabase(db, choice); opened.failed()) {
        CliErr(opened.text + QLatin1Char('\n'));
        return 1;
    }
    ImportFileHeader header;
    TResult refusal;
    if (!MeterImport::CheckHeader(files.first(), header, refusal)) {
        CliErr(plain(refusal.caption + QStringLiteral(" ") + refusal.text) + QLatin1Char('\n'));
        return 1;
    }

    MeterImport::Options options;
    const AppFolders folders = CliFolders(choice.home);
    // The meter: the one named with --nmi (as chosen in the window's list), else the file's.
    const QString nmi = args.value(QStringLiteral("nmi"));
    const QString meterNmi = nmi.isEmpty() ? header.nmi : nmi;
    const QVariant id = db.ValueParams(QStringLiteral("SELECT id FROM meter WHERE nmi = ?"), {meterNmi});
    if (!nmi.isEmpty() && id.isNull()) {
        CliErr(QStringLiteral("There is no meter with the NMI \"%1\".\n").arg(nmi));
        return 1;
    }
    if (!id.isNull()) {
        options.selectedMeterId = id.toLongLong();
        options.selectedNmi = meterNmi;
    }
    // A meter not in the database yet follows the setting of the meter the import creates, as in the window.
    options.importLastDay = args.isSet(QStringLiteral("import-last-day")) ||
                            MeterImport::ImportsLastDay(db, id.isNull() ? header.spanNmi : meterNmi);
    if (!args.isSet(QStringLiteral("no-sql-record")))
        options.sqlRecordFile = folders.sqlOutputFolder + QStringLiteral("read.sql");
    if (!args.isSet(QStringLiteral("no-backup"))) {
        options.databaseFile = CliDatabaseFile(db);
        options.backupFolder = folders.backupsFolder;
    }
    const bool showProgress = args.isSet(QStringLiteral("progress"));
    const MeterImport::Result r = MeterImport::ImportMeterFile(
        db, files.first(), options, [showProgress](const MeterImport::Progress& p) {
            if (showProgress)
                CliOut(p.finished ? QStringLiteral("saved %1 of %2\n").arg(p.stored).arg(p.total)
                                  : QStringLiteral("stored %1 of %2\n").arg(p.stored).arg(p.total));
            return true;
        });
    if (r.outcome == MeterImport::Outcome::Imported && r.message.kind == MessageKind::Information) {
        CliOut(plain(r.message.text) + QLatin1Char('\n'));
        return 0;
    }
    CliErr(plain(r.message.caption + QStringLiteral(": ") + r.message.text) + QLatin1Char('\n'));
    return 1;
}

int runImportWeather(const QCommandLineParser& args) {
    const QStringList files = args.positionalArguments();
    if (files.size() != 1) {
        CliErr(QStringLiteral("Usage: ohmix-cli import-weather FILE [--db FILE | --home DIR]\n"));
        return 2;
    }
    const CliDatabaseChoice choice = CliDatabaseChoice::Of(args);
    TKorvelODBConnect db;
    if (const TResult opened = CliOpenDatabase(db, choice); opened.failed()) {
        CliErr(opened.text + QLatin1Char('\n'));
        return 1;
    }
    // The same copy as before a meter import, taken once the file has been checked.
    WeatherImport::Options options;
    options.databaseFile = CliDatabaseFile(db);
    options.backupFolder = CliFolders(choice.home).backupsFolder;
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, files.first(), options);
    if (r.result.failed()) {
        CliErr(plain(r.result.text) + QLatin1Char('\n'));
        return 1;
    }
    CliOut(plain(r.result.text) + QLatin1Char('\n'));
    return 0;
}

const CliCommand importCommand{
    "import",
    "import FILE [--db FILE|--home DIR] [--nmi NMI] [--import-last-day] [--no-sql-record] [--no-backup] "
    "[--progress]\n"
    "                                 import a meter data import file (.nem.csv)",
    {CliDbOption(), CliHomeOption(),
     QCommandLineOption(QStringLiteral("nmi"),
                        QStringLiteral("the meter to import into (default: the file's NMI)"),
                        QStringLiteral("NMI")),
     QCommandLineOption(QStringLiteral("import-last-day"),
                        QStringLiteral("import the read cycle's last day too")),
     QCommandLineOption(QStringLiteral("no-sql-record"), QStringLiteral("do not write sql_out/read.sql")),
     QCommandLineOption(QStringLiteral("no-backup"),
                        QStringLiteral("do not copy the database into the backups folder first")),
     QCommandLineOption(QStringLiteral("progress"), QStringLiteral("print the progress"))},
    runImport};
const CliCommand importWeatherCommand{
    "import-weather",
    "import-weather FILE [--db FILE|--home DIR]  import a weather bureau daily CSV file",
    {CliDbOption(), CliHomeOption()},
    runImportWeather};

} // namespace
