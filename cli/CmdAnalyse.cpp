#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "framework/TKorvelODBConnect.h"

namespace {

const QString usage = QStringLiteral(
    "Usage: ohmix-cli analyse --cycle ID [--month NAME] [--inc-gst] [--db FILE | --home DIR]\n");

void printPage(const TPageTexts& page, const QStringList& names) {
    for (const QString& name : names)
        if (page.contains(name))
            CliOut(name + QLatin1Char('\t') + page.value(name) + QLatin1Char('\n'));
}

// The item of the month list that the user means: a month of the cycle (any letter case), or
// "Average" / "Average Monthly".
QString monthItem(const QStringList& items, const QString& wanted) {
    if (wanted.compare(QLatin1String("Average"), Qt::CaseInsensitive) == 0)
        return TReadCycleAnalysis::AverageMonthlyItem();
    for (const QString& item : items)
        if (item.compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    return QString();
}

int runAnalyse(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty()) {
        CliErr(usage + QStringLiteral("The read cycle is named with --cycle ID.\n"));
        return 2;
    }
    bool idOk = false;
    const int cycleId = args.value(QStringLiteral("cycle")).toInt(&idOk);
    if (!idOk || cycleId < 1) {
        CliErr(usage + QStringLiteral("--cycle needs the id of a read cycle (see ohmix-cli cycles).\n"));
        return 2;
    }
    TOdbcSession session;
    if (!CliOpenSession(session, args))
        return 1;

    TBillFields bill;
    if (const TResult loaded = TBillFields::Load(session, cycleId, bill); loaded.failed()) {
        CliErr(loaded.text + QLatin1Char('\n'));
        return 1;
    }
    const int meterId = bill.meterId;
    TConfig config;
    if (const TResult read = ReadMeterConfig(session, meterId, config); read.failed()) {
        CliErr(QStringLiteral("Read cycle %1: %2\n").arg(cycleId).arg(read.text));
        return 1;
    }
    const QString nmi =
        session.value(QStringLiteral("SELECT nmi FROM meter WHERE id = ?"), {meterId}).toString();

    TReadCycleAnalysis analysis(TAnalysisOptions::FromConfig(config, args.isSet(QStringLiteral("inc-gst"))));
    const TAnalysisRun run = analysis.ShowReadCycle(session, bill, config, nmi);
    switch (run.outcome) {
    case AnalysisResult::noReadings:
        CliErr(QStringLiteral("Read cycle %1 has no readings: there is nothing to analyse.\n").arg(cycleId));
        return 1;
    case AnalysisResult::noBillTotal:
        CliErr(QStringLiteral("Read cycle %1 has no bill total: enter the bill's total to verify it.\n")
                   .arg(cycleId));
        return 1;
    case AnalysisResult::failed:
        if (!analysis.isShown()) {
            CliErr(run.result.text + QLatin1Char('\n'));
            return 1;
        }
        break;
    case AnalysisResult::analysed:
        break;
    }

    const QString month = args.value(QStringLiteral("month"));
    if (!month.isEmpty()) {
        const QString item = monthItem(analysis.monthsOfPeriod(), month);
        if (item.isEmpty() || !analysis.ShowAverageOrMonth(item)) {
            CliErr(QStringLiteral("\"%1\" is not a month of read cycle %2; its months are: %3.\n")
                       .arg(month)
                       .arg(cycleId)
                       .arg(analysis.monthsOfPeriod().mid(1).join(QStringLiteral(", "))));
            return 2;
        }
    }

    printPage(analysis.analysisPage(), TReadCycleAnalysis::AnalysisFieldNames());
    printPage(analysis.verificationPage(), TReadCycleAnalysis::VerificationFieldNames());
    printPage(analysis.billDetailsPage(), TReadCycleAnalysis::BillDetailsFieldNames());
    for (const QString& name : TReadCycleAnalysis::LabelNames())
        CliOut(name + QLatin1Char('\t') + analysis.labels().value(name) + QLatin1Char('\n'));
    printPage(analysis.verdictTexts(), TReadCycleAnalysis::VerdictNames());
    if (run.result.failed()) { // the verification stopped at a figure it could not read
        CliErr(run.result.text + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}

} // namespace

static CliCommand analyseCommand{
    "analyse",
    "analyse --cycle ID [--month NAME] [--inc-gst] [--db FILE | --home DIR]\n"
    "      analyse and verify a read cycle: every figure of the Data Analysis and Bill Verification\n"
    "      pages as NAME<TAB>TEXT, then the labels, then the verdict: billEntered, billFromMeter,\n"
    "      difference (the bill less the meter data's amount less the opening balance, signed) and\n"
    "      verdict (over, under or none); --month shows one month (\"Actual for month\")",
    {QCommandLineOption(QStringLiteral("cycle"), QStringLiteral("the read cycle (ids: ohmix-cli cycles)"),
                        QStringLiteral("ID")),
     QCommandLineOption(QStringLiteral("month"),
                        QStringLiteral("one month of the cycle (e.g. August), or Average"),
                        QStringLiteral("NAME")),
     QCommandLineOption(QStringLiteral("inc-gst"),
                        QStringLiteral("show the analysis values inclusive of GST")),
     CliDbOption(), CliHomeOption()},
    &runAnalyse};
