#include "analysis/ReadCycleRecord.h"
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "core/Texts.h"
#include "framework/TKorvelODBConnect.h"

namespace {

// A field of the bill is shown whole up to this many characters.
constexpr qsizetype kLongField = 4000;

const QString usage =
    QStringLiteral("Usage: ohmix-cli bill --cycle ID [--set NAME=VALUE ...] [--db FILE | --home DIR]\n"
                   "       ohmix-cli bill --new --meter ID --from DATE --to DATE [--db FILE | --home DIR]\n");

int positiveId(const QCommandLineParser& args, const char* option) {
    bool ok = false;
    const int id = args.value(QString::fromLatin1(option)).toInt(&ok);
    return ok && id > 0 ? id : 0;
}

int addCycle(const QCommandLineParser& args) {
    const int meterId = positiveId(args, "meter");
    if (meterId == 0)
        return CliUsageError(QStringLiteral("bill"),
                             QStringLiteral("--new needs --meter ID (see ohmix-cli cycles)"));
    if (args.value(QStringLiteral("from")).isEmpty() || args.value(QStringLiteral("to")).isEmpty())
        return CliUsageError(QStringLiteral("bill"), QStringLiteral("--new needs --from DATE and --to DATE"));
    TOdbcSession session;
    if (!CliOpenSession(session, args))
        return 1;
    int cycleId = 0;
    const TResult added = ReadCycleRecord::AddReadCycle(session, meterId, args.value(QStringLiteral("from")),
                                                        args.value(QStringLiteral("to")), &cycleId);
    CliReport(added);
    return added.failed() ? 1 : 0;
}

int runBill(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("bill"), QStringLiteral("takes no file (use --db FILE)"));
    if (args.isSet(QStringLiteral("new"))) {
        if (args.isSet(QStringLiteral("cycle")) || args.isSet(QStringLiteral("set")))
            return CliUsageError(QStringLiteral("bill"),
                                 QStringLiteral("--new adds a cycle; enter its bill with --cycle"));
        return addCycle(args);
    }
    const int cycleId = positiveId(args, "cycle");
    if (cycleId == 0) {
        CliErr(usage + QStringLiteral("--cycle needs the id of a read cycle (see ohmix-cli cycles).\n"));
        return 2;
    }
    std::vector<std::pair<QString, QString>> values;
    for (const QString& assignment : args.values(QStringLiteral("set"))) {
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return CliUsageError(QStringLiteral("bill"),
                                 QStringLiteral("--set takes NAME=VALUE, not \"%1\"").arg(assignment));
        values.emplace_back(assignment.left(eq).trimmed(), assignment.mid(eq + 1));
    }
    TOdbcSession session;
    if (!CliOpenSession(session, args))
        return 1;
    if (!values.empty()) {
        const TResult stored = ReadCycleRecord::SetEnteredFields(session, cycleId, values);
        CliReport(stored);
        return stored.failed() ? 1 : 0;
    }
    std::vector<std::pair<QString, QString>> fields;
    if (const TResult read = ReadCycleRecord::ReadEnteredFields(session, cycleId, fields); read.failed()) {
        CliReport(read);
        return 1;
    }
    // A field's own line end or tab must not start a line or a column of its own.
    for (const auto& [name, text] : fields)
        CliOut(name + QLatin1Char('\t') + Texts::ShownField(text, kLongField) + QLatin1Char('\n'));
    return 0;
}

} // namespace

static CliCommand billCommand{
    "bill",
    "bill --cycle ID [--set NAME=VALUE ...] [--db FILE | --home DIR]\n"
    "      print the bill's entered fields of a read cycle as NAME<TAB>VALUE, or enter and correct\n"
    "      them with --set (an empty VALUE clears a field; nothing is stored when one is refused)\n"
    "  bill --new --meter ID --from DATE --to DATE [--db FILE | --home DIR]\n"
    "      add a read cycle to a meter; dates as YYYY/MM/DD or DD/MM/YYYY",
    {QCommandLineOption(QStringLiteral("cycle"), QStringLiteral("the read cycle (ids: ohmix-cli cycles)"),
                        QStringLiteral("ID")),
     QCommandLineOption(QStringLiteral("set"), QStringLiteral("enter a field of the bill (may be repeated)"),
                        QStringLiteral("NAME=VALUE")),
     QCommandLineOption(QStringLiteral("new"), QStringLiteral("add a read cycle")),
     QCommandLineOption(QStringLiteral("meter"), QStringLiteral("the meter of the new read cycle"),
                        QStringLiteral("ID")),
     QCommandLineOption(QStringLiteral("from"), QStringLiteral("first day of the new read cycle"),
                        QStringLiteral("DATE")),
     QCommandLineOption(QStringLiteral("to"), QStringLiteral("last day of the new read cycle"),
                        QStringLiteral("DATE")),
     CliDbOption(), CliHomeOption()},
    &runBill};
