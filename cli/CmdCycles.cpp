#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "core/Texts.h"
#include "framework/TKorvelODBConnect.h"

namespace {

// An address is shown whole up to this many characters.
constexpr qsizetype kLongField = 500;

// The bill total as a bill shows it; a text that is not a number as it stands.
QString billTotalText(const QString& stored) {
    if (stored.isEmpty())
        return QStringLiteral("no bill total");
    double value = 0;
    if (!ParseBillNumber(stored, value))
        return QStringLiteral("bill total ") + Texts::ShownField(stored);
    return QStringLiteral("bill total ") + FormatFloat(value, QStringLiteral("####0.00"));
}

int runCycles(const QCommandLineParser& args) {
    if (!args.positionalArguments().isEmpty())
        return CliUsageError(QStringLiteral("cycles"), QStringLiteral("takes no file (use --db FILE)"));
    TKorvelODBConnect db;
    if (const TResult opened = CliOpenDatabase(db, CliDatabaseChoice::Of(args)); opened.failed()) {
        CliErr(opened.text + QLatin1Char('\n'));
        return 1;
    }
    TOdbcSession session;
    if (!session.open(db)) {
        CliErr(QStringLiteral("The database cannot be opened: %1\n").arg(session.lastError()));
        return 1;
    }
    std::vector<TMeterListEntry> meters;
    if (const TResult listed = ListMetersAndCycles(session, meters); listed.failed()) {
        CliErr(listed.text + QLatin1Char('\n'));
        return 1;
    }
    if (meters.empty()) {
        CliOut(QStringLiteral("There are no meters in the database.\n"));
        return 0;
    }
    for (const TMeterListEntry& m : meters) {
        CliOut(QStringLiteral("Meter %1\tNMI %2\t%3\n")
                   .arg(m.id)
                   .arg(Texts::ShownField(m.nmi), Texts::ShownField(m.address, kLongField)));
        if (m.cycles.empty())
            CliOut(QStringLiteral("  (no read cycles)\n"));
        for (const TCycleListEntry& c : m.cycles)
            CliOut(QStringLiteral("  Cycle %1\t%2 to %3\t%4 readings\t%5\n")
                       .arg(c.id)
                       .arg(Texts::ShownField(c.dateFrom), Texts::ShownField(c.dateTo))
                       .arg(c.readings)
                       .arg(billTotalText(c.billTotal)));
    }
    return 0;
}

} // namespace

static CliCommand cyclesCommand{"cycles",
                                "cycles [--db FILE | --home DIR]\n"
                                "      list the meters and their read cycles with their ids",
                                {CliDbOption(), CliHomeOption()},
                                &runCycles};
