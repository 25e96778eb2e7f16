#include "CliCommand.h"
#include "CliDatabase.h"
#include "MeterImport.h"
#include "TKorvelODBConnect.h"
#include "WeatherImport.h"

#include <QDir>

namespace {

QString plain(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

int runImport(const QStringList& args) {
    const QStringList withValue{QStringLiteral("db"), QStringLiteral("home"), QStringLiteral("nmi")};
    const QStringList files = CliPositional(args, withValue);
    if (files.size() != 1) {
        CliErr(QStringLiteral("Usage: ohmix-cli import FILE [--db FILE | --home DIR] [--nmi NMI] [--import-last-day] "
                              "[--no-sql-record] [--no-backup] [--progress]\n"));
        return 2;
    }
    TKorvelODBConnect db;
    QString error;
    if (!CliOpenDatabase(db, args, &error)) {
        CliErr(error + QLatin1Char('\n'));
        return 1;
    }
    ImportFileHeader header;
    TResult refusal;
    if (!MeterImport::CheckHeader(files.first(), header, refusal)) {
        CliErr(plain(refusal.caption + QStringLiteral(" ") + refusal.text) + QLatin1Char('\n'));
        return 1;
    }

    MeterImport::Options options;
    const AppFolders folders = CliFolders(args);
    // The meter: the one named with --nmi (as chosen in the window's list), else the file's.
    const QString nmi = CliOption(args, QStringLiteral("nmi"));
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
    options.importLastDay = CliFlag(args, QStringLiteral("import-last-day")) ||
                            MeterImport::LastDayRuleOfMeter(db, meterNmi) == 1;
    if (!CliFlag(args, QStringLiteral("no-sql-record")))
        options.sqlRecordFile = folders.sqlOutputFolder + QStringLiteral("read.sql");
    if (!CliFlag(args, QStringLiteral("no-backup"))) {
        options.databaseFile = CliDatabaseFile(db);
        options.backupFolder = MeterImport::BackupFolder(folders.exeFolder);
    }
    const bool showProgress = CliFlag(args, QStringLiteral("progress"));
    const MeterImport::Result r =
        MeterImport::ImportMeterFile(db, files.first(), options, [showProgress](const MeterImport::Progress& p) {
            if (showProgress)
                CliOut(p.finished ? QStringLiteral("saved %1 of %2\n").arg(p.stored).arg(p.total)
                                  : QStringLiteral("stored %1 of %2\n").arg(p.stored).arg(p.total));
            return true;
        });
    if (r.outcome == MeterImport::Outcome::Imported) {
        CliOut(plain(r.message.text) + QLatin1Char('\n'));
        return 0;
    }
    CliErr(plain(r.message.caption + QStringLiteral(": ") + r.message.text) + QLatin1Char('\n'));
    return 1;
}

int runImportWeather(const QStringList& args) {
    const QStringList files = CliPositional(args, {QStringLiteral("db"), QStringLiteral("home")});
    if (files.size() != 1) {
        CliErr(QStringLiteral("Usage: ohmix-cli import-weather FILE [--db FILE | --home DIR]\n"));
        return 2;
    }
    TKorvelODBConnect db;
    QString error;
    if (!CliOpenDatabase(db, args, &error)) {
        CliErr(error + QLatin1Char('\n'));
        return 1;
    }
    // The same copy as before a meter import, taken once the file has been checked.
    WeatherImport::Options options;
    options.databaseFile = CliDatabaseFile(db);
    options.backupFolder = MeterImport::BackupFolder(CliFolders(args).exeFolder);
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, files.first(), options);
    if (!r.ok) {
        CliErr(plain(r.error + QStringLiteral("\r\n\r\nNo day of this file was imported.")) + QLatin1Char('\n'));
        return 1;
    }
    CliOut(plain(r.summary()) + QLatin1Char('\n'));
    return 0;
}

const CliCommand importCommand{
    "import",
    "import FILE [--db FILE|--home DIR] [--nmi NMI] [--import-last-day] [--no-sql-record] [--no-backup] [--progress]\n"
    "                                 import a meter data import file (.nem.csv)",
    runImport};
const CliCommand importWeatherCommand{"import-weather",
                                      "import-weather FILE [--db FILE|--home DIR]  import a weather bureau daily CSV file",
                                      runImportWeather};

}  // namespace
