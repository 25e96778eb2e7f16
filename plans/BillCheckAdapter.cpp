// The bill check's public entry points as the comparison uses them: the bill's fields, the meter's
// configuration, "Get Record" (ShowReadCycle) and the verification's running total.
#include "plans/BillCheckAdapter.h"

#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "analysis/ReadCycleAnalysis.h"
#include "analysis/TConfig.h"
#include "framework/TKorvelODBConnect.h"

namespace {
const QString kCaption = QStringLiteral("Plan Comparison");
}

TRecomputedBill RecomputeBill(TOdbcSession& session, int cycleId) {
    TRecomputedBill out;
    out.cycleId = cycleId;
    const auto fail = [&out, cycleId](const QString& why) {
        out.result = TResult::Error(
            QStringLiteral("The bill of read cycle %1 cannot be compared: %2").arg(cycleId).arg(why),
            kCaption);
        return out;
    };
    TBillFields bill;
    if (const TResult loaded = TBillFields::Load(session, cycleId, bill); loaded.failed())
        return fail(loaded.text);
    const int meterId = bill.meterId;
    TConfig config;
    if (const TResult read = ReadMeterConfig(session, meterId, config); read.failed())
        return fail(read.text);
    const QString nmi =
        session.value(QStringLiteral("SELECT nmi FROM meter WHERE id = ?"), {meterId}).toString();

    TReadCycleAnalysis analysis(TAnalysisOptions::FromConfig(config, false));
    const TAnalysisRun run = analysis.ShowReadCycle(session, bill, config, nmi);
    switch (run.outcome) {
    case AnalysisResult::noReadings:
        return fail(QStringLiteral("it has no readings."));
    case AnalysisResult::noBillTotal:
        return fail(QStringLiteral("the bill has no total entered."));
    case AnalysisResult::failed:
        return fail(run.result.text);
    case AnalysisResult::analysed:
        break;
    }
    // The verification's running total: the recomputed bill incl. GST, less the solar credit.
    out.total = analysis.billTotals().runningTotal;
    out.result = TResult::Done();
    return out;
}
