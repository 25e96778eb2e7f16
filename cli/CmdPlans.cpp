#include "cli/CliCommand.h"
#include "cli/CliDatabase.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TKorvelStatement.h"
#include "plans/BillCheckAdapter.h"
#include "plans/MeterPlanSettings.h"
#include "plans/PlanComparison.h"
#include "plans/PlanDescription.h"
#include "plans/PlanReader.h"

#include <QDir>

namespace {

const QString command = QStringLiteral("plans");

int usageError(const QString& what) {
    return CliUsageError(command, what);
}

// A date as YYYY-MM-DD or YYYY/MM/DD.
QDate dateOf(const QString& text) {
    const QDate iso = QDate::fromString(text.trimmed(), Qt::ISODate);
    return iso.isValid() ? iso : KorvelSql::DateFromSqlString(text.trimmed());
}

int positiveId(const QString& text) {
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok && id > 0 ? id : 0;
}

// Tells the refused documents on stderr; true when there were some.
bool reportRefused(const TResults& refused) {
    for (const TResult& r : refused)
        CliReport(r);
    return !refused.empty();
}

int runCheck(const QCommandLineParser& args, const QStringList& files) {
    for (const char* option :
         {"cycle", "meter", "from", "to", "state", "current", "meet-conditions", "db", "home"})
        if (args.isSet(QString::fromLatin1(option)))
            return usageError(QStringLiteral("check takes plan files and folders only, not --%1")
                                  .arg(QLatin1String(option)));
    const TPlanSet set = ReadPlanSet(files);
    for (const TPlan& plan : set.plans) {
        CliOut(
            QStringLiteral("%1\t%2\t%3\t%4\n")
                .arg(plan.planId, plan.brandText(), plan.displayName, QDir::toNativeSeparators(plan.file)));
        for (const QString& line : DescribePlan(plan))
            CliOut(QStringLiteral("  ") + line + QLatin1Char('\n'));
        const QStringList cannot = CannotPrice(plan);
        if (cannot.isEmpty())
            CliOut(QStringLiteral("  cannot price: nothing\n"));
        for (const QString& line : cannot)
            CliOut(QStringLiteral("  cannot price: ") + line + QLatin1Char('\n'));
    }
    return reportRefused(set.refused) ? 1 : 0;
}

// What the household pays today: the plan named with --current, else the cycle's bill as the bill
// check recomputes it. Empty (with the reason on stderr) when there is neither.
std::optional<TCurrentCost> currentCost(TOdbcSession& session, const QCommandLineParser& args, int cycleId,
                                        const THalfHours& halfHours, const TPricingOptions& options,
                                        bool& failed) {
    const QString currentFile = args.value(QStringLiteral("current"));
    if (!currentFile.isEmpty()) {
        const TPlanRead read = ReadPlanFile(currentFile);
        if (read.result.failed()) {
            CliReport(read.result);
            failed = true;
            return std::nullopt;
        }
        return CurrentCostOfPlan(PricePlan(read.plan, halfHours, options));
    }
    if (cycleId == 0) {
        CliErr(QStringLiteral(
            "vsCurrent is left empty: name the current plan with --current PLANFILE, or compare a "
            "read cycle (--cycle) to set the plans against its bill.\n"));
        return std::nullopt;
    }
    const TRecomputedBill bill = RecomputeBill(session, cycleId);
    if (bill.result.failed()) {
        CliErr(bill.result.text + QStringLiteral(" vsCurrent is left empty.\n"));
        return std::nullopt;
    }
    TCurrentCost c;
    c.label = QStringLiteral("my bill (read cycle %1, as the bill check recomputes it)").arg(cycleId);
    c.total = bill.total;
    c.isBill = true;
    return c;
}

int runCompare(const QCommandLineParser& args, const QStringList& files) {
    const int cycleId = positiveId(args.value(QStringLiteral("cycle")));
    const int meterArg = positiveId(args.value(QStringLiteral("meter")));
    const bool bySpan = args.isSet(QStringLiteral("meter")) || args.isSet(QStringLiteral("from")) ||
                        args.isSet(QStringLiteral("to"));
    if (args.isSet(QStringLiteral("cycle")) == bySpan)
        return usageError(
            QStringLiteral("compare needs either --cycle ID or --meter ID --from DATE --to DATE"));
    if (args.isSet(QStringLiteral("cycle")) && cycleId == 0)
        return usageError(QStringLiteral("--cycle needs the id of a read cycle (see ohmix-cli cycles)"));
    const QDate from = dateOf(args.value(QStringLiteral("from"))),
                to = dateOf(args.value(QStringLiteral("to")));
    if (bySpan && (meterArg == 0 || !from.isValid() || !to.isValid()))
        return usageError(QStringLiteral("--meter needs an id, --from and --to dates (YYYY-MM-DD)"));
    if (bySpan && to < from)
        return usageError(QStringLiteral("--to must not be before --from"));
    const QString stateText = args.value(QStringLiteral("state"));
    if (args.isSet(QStringLiteral("state")) && StateOfCode(stateText) == TState::unknown)
        return usageError(QStringLiteral("--state takes one of %1, not \"%2\"")
                              .arg(StateCodes().join(QStringLiteral(", ")), stateText));
    if (files.isEmpty())
        return usageError(QStringLiteral("compare needs plan files or folders to compare"));

    const TPlanSet set = ReadPlanSet(files);
    bool failed = reportRefused(set.refused);

    TOdbcSession session;
    if (!CliOpenSession(session, args))
        return 1;
    int meterId = meterArg;
    if (cycleId > 0) {
        const std::optional<int> meter = MeterOfCycle(session, cycleId);
        if (!meter) {
            CliErr(QStringLiteral("There is no read cycle %1 (see ohmix-cli cycles).\n").arg(cycleId));
            return 1;
        }
        meterId = *meter;
    }
    TMeterPlanSettings settings;
    if (const TResult read = ReadMeterPlanSettings(session, meterId, settings); read.failed()) {
        CliReport(read);
        return 1;
    }
    THalfHours halfHours;
    const TResult loaded = cycleId > 0 ? LoadCycleHalfHours(session, cycleId, halfHours)
                                       : LoadMeterHalfHours(session, meterId, from, to, halfHours);
    if (loaded.failed()) {
        CliReport(loaded);
        return 1;
    }
    TPricingOptions options;
    options.state = args.isSet(QStringLiteral("state")) ? StateOfCode(stateText) : settings.state();
    options.meetConditions = args.isSet(QStringLiteral("meet-conditions"));
    options.premiumFeedIn = settings.premiumFeedIn;

    const std::optional<TCurrentCost> current =
        currentCost(session, args, cycleId, halfHours, options, failed);
    const TComparison comparison = ComparePlans(set.plans, halfHours, options, current);
    CliOut(ComparisonCsv(comparison));

    CliErr(comparison.spanText() + QLatin1Char('\n'));
    CliErr(QStringLiteral("State: %1%2.\n")
               .arg(options.state == TState::unknown ? QStringLiteral("not set") : StateCode(options.state),
                    args.isSet(QStringLiteral("state"))       ? QStringLiteral(" (from --state)")
                    : settings.storedState != TState::unknown ? QStringLiteral(" (the meter's)")
                                                              : QStringLiteral(" (offered from the NMI)")));
    if (current)
        CliErr(QStringLiteral("Current: %1, $%2.\n").arg(current->label, MoneyText(current->total)));
    return failed ? 1 : 0;
}

int runPlans(const QCommandLineParser& args) {
    QStringList positional = args.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("say check or compare"));
    const QString what = positional.takeFirst();
    if (what == QLatin1String("check")) {
        if (positional.isEmpty())
            return usageError(QStringLiteral("check needs plan files or folders"));
        return runCheck(args, positional);
    }
    if (what == QLatin1String("compare"))
        return runCompare(args, positional);
    return usageError(QStringLiteral("\"%1\" is neither check nor compare").arg(what));
}

} // namespace

static CliCommand plansCommand{
    "plans",
    "plans check FILE|FOLDER...\n"
    "      read published plan documents (JSON) and print per plan its id, pricing model, seasons\n"
    "      with their rates and windows, and what it cannot price\n"
    "  plans compare (--cycle ID | --meter ID --from DATE --to DATE) [--state S] [--current PLANFILE]\n"
    "               [--meet-conditions] [--db FILE | --home DIR] FILE|FOLDER...\n"
    "      price the meter's half-hours under every plan and print them ranked as CSV: rank,planId,\n"
    "      brand,name,total,supply,usage,controlledLoad,demand,feedIn,discounts,fees,gst,vsCurrent,\n"
    "      unpriced (dollars incl. GST); vsCurrent is against --current, else the cycle's bill",
    {QCommandLineOption(QStringLiteral("cycle"),
                        QStringLiteral("the read cycle to price (ids: ohmix-cli cycles)"),
                        QStringLiteral("ID")),
     QCommandLineOption(QStringLiteral("meter"), QStringLiteral("the meter to price over --from to --to"),
                        QStringLiteral("ID")),
     QCommandLineOption(QStringLiteral("from"), QStringLiteral("the first day (YYYY-MM-DD)"),
                        QStringLiteral("DATE")),
     QCommandLineOption(QStringLiteral("to"), QStringLiteral("the last day (YYYY-MM-DD)"),
                        QStringLiteral("DATE")),
     QCommandLineOption(
         QStringLiteral("state"),
         QStringLiteral("the household's state (NSW, VIC, QLD, SA, WA, TAS, ACT, NT); else the "
                        "meter's, else the one its NMI suggests"),
         QStringLiteral("S")),
     QCommandLineOption(QStringLiteral("current"),
                        QStringLiteral("the plan the household is on (a plan file)"),
                        QStringLiteral("PLANFILE")),
     QCommandLineOption(QStringLiteral("meet-conditions"),
                        QStringLiteral("apply conditional discounts (pay on time, direct debit)")),
     CliDbOption(), CliHomeOption()},
    &runPlans};
