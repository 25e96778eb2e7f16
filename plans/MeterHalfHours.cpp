#include "plans/MeterHalfHours.h"

#include "framework/TKorvelODBConnect.h"
#include "framework/TKorvelStatement.h"

#include <QStringView>

namespace {

const QString kCaption = QStringLiteral("Plan Comparison");

QDate dateOfText(const QString& text) {
    return KorvelSql::DateFromSqlString(text.left(10));
}

// One row a day with the day's readings joined in one text ("time used controlled exported,..."),
// a few hundred rows through the driver instead of one per half hour.
const QString kDayRows = QStringLiteral("SELECT pollDate, group_concat(pollTime || ' ' || ifnull(kwh, 0) || "
                                        "' ' || ifnull(controlledLoad, 0) || ' ' || "
                                        "ifnull(solarPart, 0), ',') FROM (SELECT pollDate, pollTime, kwh, "
                                        "controlledLoad, solarPart FROM readings "
                                        "WHERE %1 ORDER BY id) GROUP BY pollDate");

bool readDays(TOdbcSession& session, const QString& where, const QVariantList& params, THalfHours& h) {
    return session.query(kDayRows.arg(where), params, [&h](const QVariantList& row) {
        const QDate day = dateOfText(row.value(0).toString());
        const int d = day.isValid() ? int(h.firstDay.daysTo(day)) : -1;
        if (d < 0 || d >= h.dayCount)
            return true;
        const QString joined = row.value(1).toString();
        for (const QStringView entry : QStringView(joined).split(QLatin1Char(','))) {
            const auto parts = entry.split(QLatin1Char(' '));
            if (parts.size() < 4)
                continue;
            const int slot = HalfHourOfEndTime(parts[0].toString());
            if (slot < 0)
                continue;
            const size_t at = h.index(d, slot);
            if (h.read[at]) {
                ++h.duplicates;
                continue;
            }
            h.read[at] = 1;
            h.used[at] = parts[1].toDouble();
            h.controlled[at] = parts[2].toDouble();
            h.exported[at] = parts[3].toDouble();
            ++h.readings;
        }
        return true;
    });
}

TResult failed(TOdbcSession& session, const QString& what) {
    return TResult::Error(
        QStringLiteral("The readings of %1 could not be read: %2").arg(what, session.lastError()), kCaption);
}

} // namespace

void THalfHours::reset(const QDate& first, const QDate& last) {
    firstDay = first;
    dayCount = first.isValid() && last >= first ? int(first.daysTo(last)) + 1 : 0;
    const size_t n = size_t(dayCount) * 48;
    used.assign(n, 0.0);
    controlled.assign(n, 0.0);
    exported.assign(n, 0.0);
    read.assign(n, 0);
    readings = 0;
    duplicates = 0;
}

int HalfHourOfEndTime(const QString& pollTime) {
    const QString t = pollTime.trimmed();
    const int colon = int(t.indexOf(QLatin1Char(':')));
    if (colon < 1)
        return -1;
    bool okH = false, okM = false;
    const int h = t.left(colon).toInt(&okH);
    const int m = t.mid(colon + 1, 2).toInt(&okM);
    if (!okH || !okM || (m != 0 && m != 30))
        return -1;
    const int end = h * 2 + m / 30; // half-hours after midnight at the end
    if (end == 0 || end == 48)
        return 47;
    return end >= 1 && end < 48 ? end - 1 : -1;
}

TResult LoadCycleHalfHours(TOdbcSession& session, int cycleId, THalfHours& out) {
    const QString what = QStringLiteral("read cycle %1").arg(cycleId);
    // The days of the first and the last reading in id order, as the bill check takes them.
    QString first, last;
    const bool ok = session.query(
        QStringLiteral(
            "SELECT (SELECT pollDate FROM readings WHERE id = (SELECT MIN(id) FROM readings WHERE "
            "periodId = ?)), (SELECT pollDate FROM readings WHERE id = (SELECT MAX(id) FROM readings "
            "WHERE periodId = ?))"),
        {cycleId, cycleId}, [&](const QVariantList& r) {
            first = VariantText(r.value(0));
            last = VariantText(r.value(1));
            return false;
        });
    if (!ok)
        return failed(session, what);
    if (first.isEmpty())
        return TResult::Error(
            QStringLiteral("Read cycle %1 has no readings: there is nothing to price.").arg(cycleId),
            kCaption);
    THalfHours h;
    h.reset(dateOfText(first), dateOfText(last));
    if (h.dayCount == 0)
        return TResult::Error(
            QStringLiteral("The readings of read cycle %1 do not give a span of days (%2 to %3).")
                .arg(cycleId)
                .arg(first, last),
            kCaption);
    if (!readDays(session, QStringLiteral("periodId = ?"), {cycleId}, h))
        return failed(session, what);
    out = std::move(h);
    return TResult::Done();
}

TResult LoadMeterHalfHours(TOdbcSession& session, int meterId, const QDate& from, const QDate& to,
                           THalfHours& out) {
    if (!from.isValid() || !to.isValid() || to < from)
        return TResult::Error(QStringLiteral("The span must run from a day to the same or a later day."),
                              kCaption);
    THalfHours h;
    h.reset(from, to);
    if (!readDays(session, QStringLiteral("meterId = ? AND pollDate >= ? AND pollDate <= ?"),
                  {meterId, KorvelSql::DateToSqlString(from), KorvelSql::DateToSqlString(to)}, h))
        return failed(session, QStringLiteral("meter %1").arg(meterId));
    if (h.readings == 0)
        return TResult::Error(
            QStringLiteral("Meter %1 has no readings from %2 to %3: there is nothing to price.")
                .arg(meterId)
                .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)),
            kCaption);
    out = std::move(h);
    return TResult::Done();
}
