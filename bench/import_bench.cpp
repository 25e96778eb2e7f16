// Converts and imports generated NEM12 files of one and ten years through the real ODBC driver,
// and times the sqlite3 shell's .import of the same rows into the same table as the ceiling.
//
//   bench_import [YEARS ...]        (default: 1 10)
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/ImportFileReader.h"
#include "import/MeterImport.h"
#include "import/Nem12Converter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// A NEM12 file of `days` days of half-hours: general consumption (E1) and solar export (B1).
void writeNem12(const QString& path, int days) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QTextStream out(&f);
    out << "100,NEM12,202301011200,MDP1,RETAILER\r\n";
    const QDate first(2013, 1, 1);
    for (const char* suffix : {"E1", "B1"}) {
        out << "200,NMI0000001,"
            << "E1B1," << suffix << "," << suffix << ",,METER1,KWH,30,\r\n";
        for (int d = 0; d < days; ++d) {
            out << "300," << first.addDays(d).toString(QStringLiteral("yyyyMMdd"));
            for (int n = 1; n <= 48; ++n)
                out << ","
                    << QString::number(((d * 7 + n * 13) % 97) / 100.0 + (suffix[0] == 'B' ? 0.0 : 0.05), 'f',
                                       3);
            out << ",A,,,20230101120000,\r\n";
        }
    }
    out << "900\r\n";
}

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

void run(int years, const QString& folder) {
    const int days = years * 365;
    const QString nem = QStringLiteral("%1/bench-%2y.csv").arg(folder).arg(years);
    writeNem12(nem, days);
    const double megabytes = QFileInfo(nem).size() / 1e6;

    // Conversion.
    TRawDataImport state;
    state.filePath = nem;
    TImport tariff;
    tariff.peakStart = 14;
    tariff.peakEnd = 40;
    tariff.shoulderStart = 0;
    tariff.shoulderEnd = 0;
    QElapsedTimer t;
    t.start();
    const Nem12Result converted = ConvertNem12Path(state, folder, QString(), tariff, {}, false);
    if (!converted.succeeded()) {
        std::printf("conversion failed: %s\n", qPrintable(converted.message.text));
        return;
    }
    const double convertSeconds = seconds(t);
    const QString importFile = state.summary.outputPath;

    // Import through the driver.
    const QString dbFile = QStringLiteral("%1/bench-%2y.mrdb").arg(folder).arg(years);
    TKorvelODBConnect db;
    db.setDSNLessConnection(true);
    db.setConnectionString(SqliteConnectText(dbFile));
    db.setConnected(true);
    CreateEmptyDatabaseFile(dbFile);
    {
        TOdbcSession s(db);
        CreateMeterReadingsSchema(s);
    }
    MeterImport::Options options;
    options.importLastDay = true;
    t.restart();
    const MeterImport::Result r = MeterImport::ImportMeterFile(db, importFile, options);
    const double importSeconds = seconds(t);
    if (r.outcome != MeterImport::Outcome::Imported) {
        std::printf("import failed: %s\n", qPrintable(r.message.text));
        return;
    }

    // The ceiling: the same rows through the sqlite3 shell into the same table of a fresh database.
    const QString csv = QStringLiteral("%1/bench-%2y.rows.csv").arg(folder).arg(years);
    {
        ImportFileReader reader;
        ImportFileHeader header;
        reader.open(importFile);
        reader.readHeader(header);
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        ImportFileRow row;
        qint64 id = 0;
        std::string line;
        while (reader.next(row) == ImportFileReader::Next::Row) {
            line = QStringLiteral("%1,1,1,%2,%3,%4,%5,%6,%7,%8\n")
                       .arg(++id)
                       .arg(KorvelSql::DateToSqlString(row.day), IntervalEndTime(row.interval),
                            row.kwh.toString(), BandText(row.band), row.peakPart.toString(),
                            row.controlledLoad.toString(), row.solar.toString())
                       .toStdString();
            out.write(line.data(), qint64(line.size()));
        }
    }
    const QString ceilingDb = QStringLiteral("%1/bench-%2y.ceiling.mrdb").arg(folder).arg(years);
    {
        TOdbcSession s;
        CreateEmptyDatabaseFile(ceilingDb);
        s.open(SqliteConnectText(ceilingDb));
        CreateMeterReadingsSchema(s);
    }
    QProcess shell;
    t.restart();
    shell.start(QStringLiteral("sqlite3"),
                {ceilingDb, QStringLiteral(".mode csv"), QStringLiteral(".import %1 readings").arg(csv)});
    shell.waitForFinished(-1);
    const double ceilingSeconds = seconds(t);

    // The same import keeping the SQL record ("sql_out/read.sql"), as the import window does unless
    // its box is unticked.
    const QString recordDb = QStringLiteral("%1/bench-%2y.record.mrdb").arg(folder).arg(years);
    db.setConnectionString(SqliteConnectText(recordDb));
    CreateEmptyDatabaseFile(recordDb);
    {
        TOdbcSession s(db);
        CreateMeterReadingsSchema(s);
    }
    options.sqlRecordFile = QStringLiteral("%1/read-%2y.sql").arg(folder).arg(years);
    t.restart();
    const MeterImport::Result withRecord = MeterImport::ImportMeterFile(db, importFile, options);
    const double recordSeconds = seconds(t);
    if (withRecord.outcome != MeterImport::Outcome::Imported) {
        std::printf("import with SQL record failed: %s\n", qPrintable(withRecord.message.text));
        return;
    }

    std::printf(
        "%2d year(s): %7d readings | NEM12 %6.1f MB converted in %6.3f s (%6.1f MB/s) | import %6.3f s "
        "(%8.0f rows/s) | sqlite3 .import %6.3f s | import / ceiling %4.2f | with SQL record %6.3f s "
        "(%8.0f rows/s)\n",
        years, r.stored, megabytes, convertSeconds, megabytes / convertSeconds, importSeconds,
        r.stored / importSeconds, ceilingSeconds, importSeconds / ceilingSeconds, recordSeconds,
        withRecord.stored / recordSeconds);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> years;
    for (int i = 1; i < argc; ++i)
        years << QString::fromLocal8Bit(argv[i]).toInt();
    if (years.isEmpty())
        years = {1, 10};
    QTemporaryDir folder;
    for (int y : years)
        run(y, folder.path());
    return 0;
}
