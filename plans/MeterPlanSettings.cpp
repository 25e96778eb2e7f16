#include "plans/MeterPlanSettings.h"

#include "framework/TKorvelODBConnect.h"

namespace {
const QString kCaption = QStringLiteral("Plan Comparison");
}

TResult ReadMeterPlanSettings(TOdbcSession& session, int meterId, TMeterPlanSettings& out) {
    std::vector<QVariantList> rows;
    const auto collect = [&rows](const QVariantList& row) {
        rows.push_back(row);
        return true;
    };
    bool ok = session.query(QStringLiteral("SELECT nmi, premiumFeedIn, state FROM meter WHERE id = ?"),
                            {meterId}, collect);
    // A database of an earlier version (not yet brought up to date) has no state column: no state.
    if (!ok && session.lastError().contains(QLatin1String("no such column"), Qt::CaseInsensitive))
        ok = session.query(QStringLiteral("SELECT nmi, premiumFeedIn FROM meter WHERE id = ?"), {meterId},
                           collect);
    if (!ok)
        return TResult::Error(QStringLiteral("The settings of meter %1 could not be read: %2")
                                  .arg(meterId)
                                  .arg(session.lastError()),
                              kCaption);
    if (rows.empty())
        return TResult::Error(QStringLiteral("There is no meter %1.").arg(meterId), kCaption);
    const QVariantList& r = rows.front();
    TMeterPlanSettings s;
    s.meterId = meterId;
    s.nmi = VariantText(r.value(0));
    s.storedState = StateOfCode(VariantText(r.value(2)));
    const QString premium = VariantText(r.value(1)).trimmed();
    s.premiumFeedIn =
        premium == QLatin1String("1") || premium.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    out = s;
    return TResult::Done();
}

TResult StoreMeterState(TOdbcSession& session, int meterId, TState state) {
    const QVariant value = state == TState::unknown ? QVariant() : QVariant(StateCode(state));
    if (!session.exec(QStringLiteral("UPDATE meter SET state = ? WHERE id = ?"), {value, meterId}))
        return TResult::Error(QStringLiteral("The state of meter %1 could not be stored: %2")
                                  .arg(meterId)
                                  .arg(session.lastError()),
                              kCaption);
    return TResult::Done();
}

std::optional<int> MeterOfCycle(TOdbcSession& session, int cycleId) {
    std::optional<int> meter;
    session.query(QStringLiteral("SELECT nmiId FROM readCycle WHERE id = ?"), {cycleId},
                  [&meter](const QVariantList& r) {
                      bool ok = false;
                      const int id = r.value(0).toInt(&ok);
                      if (ok)
                          meter = id;
                      return false;
                  });
    return meter;
}
