// ohmix-cli convert: the NEM12 conversion of the conversion dialog, without windows.
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "core/AppFolders.h"
#include "core/Settings.h"
#include "core/Texts.h"
#include "framework/TKorvelStatement.h"
#include "import/Nem12Converter.h"
#include "import/Nem12Value.h"
#include "import/TariffBand.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace {

int usageError(const QString& what) {
    return CliUsageError(QStringLiteral("convert"), what);
}

// The tariff boundaries and the dates, in the order they are checked.
const char* const kBoundaries[] = {"peak-start",   "peak-end",      "shoulder-start",
                                   "shoulder-end", "offpeak-start", "offpeak-end"};
const char* const kDates[] = {"cycle-from", "cycle-to", "rate1-from", "rate1-to", "rate2-from", "rate2-to"};

// A date option: YYYY/MM/DD (or YYYY-MM-DD), passed on as zero-padded YYYY/MM/DD.
bool dateOption(const QString& text, QString& out) {
    QDate date = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return false;
    out = KorvelSql::DateToSqlString(date);
    return true;
}

QString kwh(int64_t nanoKwh) {
    return QString::fromStdString(Nem12Value::KwhText(nanoKwh));
}

// A tariff period as the summary shows it: its boundaries, the times they stand for, or "none"
// when no interval falls in it.
QString periodText(int start, int end) {
    if (start >= end)
        return QStringLiteral("none");
    auto time = [](int boundary) {
        return QStringLiteral("%1:%2")
            .arg(boundary / 2, 2, 10, QLatin1Char('0'))
            .arg(boundary % 2 ? QLatin1String("30") : QLatin1String("00"));
    };
    return QStringLiteral("%1 to %2 (%3 to %4)").arg(start).arg(end).arg(time(start), time(end));
}

// The window refuses missing dates with these boxes; the command line prints the same text.
int windowRefusal(const QString& text, const QString& caption) {
    CliReport(TResult::Error(text, caption));
    return 1;
}

// A file the conversion refused or could not convert: its message, as the dialog shows it.
int refusal(const TResult& message) {
    CliReport(message);
    return 1;
}

int runConvert(const QCommandLineParser& args) {
    const QStringList files = args.positionalArguments();
    if (files.size() > 1)
        return usageError(QStringLiteral("only one NEM12 file can be converted at a time"));
    const QString nemFile = files.value(0);
    const QString nmi = args.value(QStringLiteral("nmi"));
    QString outFolder = args.value(QStringLiteral("out"));
    const QString home = args.value(QStringLiteral("home"));
    const bool dualRate = args.isSet(QStringLiteral("dual-rate"));
    // Keyed by the option as typed ("--peak-start"), as the summary and the messages name them.
    QMap<QString, int> boundaries;
    QMap<QString, QString> dates;
    for (const char* name : kBoundaries) {
        const QString option = QLatin1String(name);
        if (!args.isSet(option))
            continue;
        bool ok = false;
        const int n = args.value(option).toInt(&ok);
        if (!ok || n < 0 || n > 48)
            return usageError(
                QStringLiteral("--%1 needs a number of half-hours after midnight from 0 to 48, not \"%2\"")
                    .arg(option, args.value(option)));
        boundaries[QStringLiteral("--") + option] = n;
    }
    for (const char* name : kDates) {
        const QString option = QLatin1String(name);
        if (!args.isSet(option))
            continue;
        QString date;
        if (!dateOption(args.value(option), date))
            return usageError(
                QStringLiteral("--%1 needs a date YYYY/MM/DD, not \"%2\"").arg(option, args.value(option)));
        dates[QStringLiteral("--") + option] = date;
    }
    if (nemFile.isEmpty())
        return usageError(QStringLiteral("name the NEM12 file to convert"));

    // The peak times: as given, else the whole day for a dual-rate tariff (as ticking it in the
    // dialog sets them), else those the dialog stored, with which it opens.
    TImport import;
    const Settings settings;
    bool usedStored = false;
    auto peakBoundary = [&](const QString& option, int dualRateValue, int storedValue) {
        if (boundaries.contains(option))
            return boundaries.value(option);
        if (dualRate)
            return dualRateValue;
        if (storedValue < 0)
            return 0;
        usedStored = true;
        return storedValue;
    };
    const int peakStart = peakBoundary(QStringLiteral("--peak-start"), 0, settings.StartPeak());
    const int peakEnd = peakBoundary(QStringLiteral("--peak-end"), 48, settings.EndPeak());
    // The dialog keeps no shoulder or off peak times.
    const int shoulderStart = boundaries.value(QStringLiteral("--shoulder-start"), 0);
    const int shoulderEnd = boundaries.value(QStringLiteral("--shoulder-end"), 0);
    import.peakStart = peakStart;
    import.peakEnd = peakEnd;
    import.shoulderStart = shoulderStart;
    import.shoulderEnd = shoulderEnd;
    import.offPeakStart = boundaries.value(QStringLiteral("--offpeak-start"), 0);
    import.offPeakEnd = boundaries.value(QStringLiteral("--offpeak-end"), 0);
    QString tariffSource;
    if (usedStored)
        tariffSource = QStringLiteral("the peak times stored by the conversion dialog");
    else if (!boundaries.isEmpty() || dualRate)
        tariffSource = QStringLiteral("from the options given");
    else
        tariffSource =
            QStringLiteral("none given and none stored by the conversion dialog, so every interval is "
                           "off peak");
    if (usedStored && (!boundaries.isEmpty() || dualRate))
        tariffSource += QStringLiteral(" and the options given");

    const bool hasFrom = dates.contains(QStringLiteral("--cycle-from"));
    const bool hasTo = dates.contains(QStringLiteral("--cycle-to"));
    if (hasFrom != hasTo)
        return windowRefusal(QStringLiteral("Please select the cycle From and To dates shown on your bill."),
                             QStringLiteral("Read cycle dates required."));
    import.cycleDateFrom = dates.value(QStringLiteral("--cycle-from"));
    import.cycleDateTo = dates.value(QStringLiteral("--cycle-to"));
    for (int k = 1; k <= 2; ++k) {
        const QString from = QStringLiteral("--rate%1-from").arg(k);
        const QString to = QStringLiteral("--rate%1-to").arg(k);
        if (!dates.contains(from) && !dates.contains(to))
            continue;
        if (!dates.contains(from) || !dates.contains(to))
            return windowRefusal(
                QStringLiteral("Please select the %1 rate change From and To dates shown on your bill.")
                    .arg(k == 1 ? QStringLiteral("1st") : QStringLiteral("2nd")),
                QStringLiteral("Rate change %1 dates required.").arg(k));
        (k == 1 ? import.rateChange1 : import.rateChange2) = true;
        (k == 1 ? import.rateChange1From : import.rateChange2From) = dates.value(from);
        (k == 1 ? import.rateChange1To : import.rateChange2To) = dates.value(to);
    }

    TRawDataImport state;
    state.filePath = nemFile;
    state.requestedNmi = nmi;
    const Nem12Result scanned = ScanForConversion(state, Nem12Progress());
    if (!scanned.succeeded())
        return refusal(scanned.message);
    if (!hasFrom) {
        // Without cycle dates the cycle is the span of the file's days.
        import.cycleDateFrom = FormatNemDate(state.firstDate);
        import.cycleDateTo = FormatNemDate(state.lastDate);
    }
    if (outFolder.isEmpty()) {
        // The import file goes into the application folder, which is set up as the desktop
        // program would set it up; the conversion itself needs only the folders.
        const AppFolders folders = CliFolders(home);
        if (const TResult setUp = CliSetUpFolder(folders); setUp.failed())
            CliErr(QStringLiteral("ohmix-cli convert: %1\n").arg(setUp.text));
        outFolder = folders.csvExportFolder;
    }

    const Nem12Result converted = ConvertScanned(state, outFolder, import, Nem12Progress(), dualRate);
    if (!converted.succeeded())
        return refusal(converted.message);
    // What was left out, as the dialog tells it: beside the summary, on stderr, so that stdout
    // holds the summary alone.
    if (converted.message.tells()) {
        QString note = converted.message.caption + QStringLiteral(": ") + converted.message.text;
        CliErr(note.replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + QLatin1Char('\n'));
    }

    const Nem12Summary& s = state.summary;
    QString out;
    out += QStringLiteral("Converted: %1\n")
               .arg(QDir::toNativeSeparators(QFileInfo(nemFile).absoluteFilePath()));
    out += QStringLiteral("Import file: %1\n").arg(QDir::toNativeSeparators(s.outputPath));
    out += QStringLiteral("NMI: %1\n").arg(Texts::ShownField(s.nmi));
    out += QStringLiteral("Days: %1 (%2 to %3)\n")
               .arg(s.days)
               .arg(FormatNemDate(state.firstDate), FormatNemDate(state.lastDate));
    if (s.daysOutsideCycle > 0)
        out += QStringLiteral("Days outside the read cycle (not converted): %1\n").arg(s.daysOutsideCycle);
    out += QStringLiteral("Intervals: %1\n").arg(s.intervals);
    out += QStringLiteral("Tariff times: %1\n").arg(tariffSource);
    out += QStringLiteral("Peak period: %1\n").arg(periodText(peakStart, peakEnd));
    out += QStringLiteral("Shoulder period: %1\n").arg(periodText(shoulderStart, shoulderEnd));
    out += QStringLiteral("Peak kWh: %1\n").arg(kwh(s.peakNanoKwh));
    out += QStringLiteral("Shoulder kWh: %1\n").arg(kwh(s.shoulderNanoKwh));
    out += QStringLiteral("Off peak kWh: %1\n").arg(kwh(s.offPeakNanoKwh));
    out += QStringLiteral("Controlled load kWh: %1\n").arg(kwh(s.controlledLoadNanoKwh));
    out += QStringLiteral("Solar kWh: %1\n").arg(kwh(s.solarNanoKwh));
    out += QStringLiteral("Intervals not actual: %1\n").arg(s.notActualIntervals);
    if (!s.otherNmis.isEmpty())
        out += QStringLiteral("NMIs left out: %1\n")
                   .arg(Texts::ShownField(s.otherNmis.join(QStringLiteral(", "))));
    if (s.daysWithoutGeneral > 0)
        out += QStringLiteral("Days without general consumption (written with 0): %1\n")
                   .arg(s.daysWithoutGeneral);
    CliOut(out);
    return 0;
}

QList<QCommandLineOption> convertOptions() {
    QList<QCommandLineOption> options;
    for (const char* name : kBoundaries)
        options << QCommandLineOption(QLatin1String(name),
                                      QStringLiteral("tariff boundary, half-hours after midnight (0-48)"),
                                      QStringLiteral("N"));
    options << QCommandLineOption(QStringLiteral("dual-rate"),
                                  QStringLiteral("a dual-rate tariff: peak all day"));
    for (const char* name : kDates)
        options << QCommandLineOption(QLatin1String(name), QStringLiteral("date YYYY/MM/DD"),
                                      QStringLiteral("D"));
    options << QCommandLineOption(QStringLiteral("nmi"),
                                  QStringLiteral("the meter to take (default: the first)"),
                                  QStringLiteral("NMI"))
            << QCommandLineOption(QStringLiteral("out"),
                                  QStringLiteral("the folder to write the import file to"),
                                  QStringLiteral("DIR"))
            << CliHomeOption();
    return options;
}

const CliCommand convertCommand{
    "convert",
    "convert NEMFILE [--peak-start N --peak-end N --shoulder-start N --shoulder-end N --offpeak-start N\n"
    "          --offpeak-end N] [--dual-rate] [--cycle-from D --cycle-to D] [--rate1-from D --rate1-to D\n"
    "          --rate2-from D --rate2-to D] [--nmi NMI] [--out DIR | --home DIR]\n"
    "      Converts a NEM12 file into a meter data import file (.nem.csv). N: tariff boundary in half-hours\n"
    "      after midnight (0-48; an interval n is in a period when start < n <= end); peak times not given\n"
    "      are those the conversion dialog stored. D: YYYY/MM/DD; only the days of the cycle are converted,\n"
    "      and the cycle defaults to the file's first and last day. --nmi: the meter to take (default: the\n"
    "      first). --out: the folder to write\n"
    "      (default: meter_data/CSV_Exported of the application folder, which is set up when new).",
    convertOptions(), &runConvert};

} // namespace
