#include "analysis/CycleReadings.h"

#include "framework/TKorvelODBConnect.h"

namespace {
int bandOfPeriodType(const QString& type) {
    if (type == QLatin1String("PEAK"))
        return bandPeak;
    if (type == QLatin1String("SHOULDER"))
        return bandShoulder;
    if (type == QLatin1String("OFFPEAK"))
        return bandOffPeak;
    return -1;
}
} // namespace

TResult TCycleReadings::load(TOdbcSession& session, int cycleId) {
    m_cycleId = cycleId;
    m_days.clear();
    m_firstDateText.clear();
    m_lastDateText.clear();

    const QString sums = QStringLiteral(
        "SELECT pollDate, periodType, COUNT(id), COUNT(kwh), SUM(kwh), COUNT(controlledLoad), "
        "SUM(controlledLoad), "
        "COUNT(solarPart), SUM(solarPart) FROM readings WHERE periodId = ? GROUP BY pollDate, periodType");
    const bool ok = session.query(sums, {cycleId}, [this](const QVariantList& row) {
        if (row.size() < 9)
            return false;
        DaySums& day = m_days[row[0].toString()];
        day.readings += row[2].toLongLong();
        const int band = bandOfPeriodType(row[1].toString());
        if (band >= 0 && row[3].toLongLong() > 0) {
            day.kwh[band] += row[4].toDouble();
            day.counted[band] += row[3].toLongLong();
        }
        if (row[5].toLongLong() > 0) {
            day.kwh[bandControlledLoad] += row[6].toDouble();
            day.counted[bandControlledLoad] += row[5].toLongLong();
        }
        if (row[7].toLongLong() > 0) {
            day.solar += row[8].toDouble();
            day.solarCounted += row[7].toLongLong();
        }
        return true;
    });
    if (!ok) {
        m_days.clear();
        return TResult::Error(QStringLiteral("The readings of read cycle %1 could not be read: %2")
                                  .arg(cycleId)
                                  .arg(session.lastError()),
                              QStringLiteral("Data Analysis"));
    }
    if (m_days.empty())
        return TResult::Done();

    const QVariant first = session.value(
        QStringLiteral(
            "SELECT pollDate FROM readings WHERE id = (SELECT MIN(id) FROM readings WHERE periodId = ?)"),
        {cycleId});
    const QVariant last = session.value(
        QStringLiteral(
            "SELECT pollDate FROM readings WHERE id = (SELECT MAX(id) FROM readings WHERE periodId = ?)"),
        {cycleId});
    m_firstDateText = first.toString().left(10);
    m_lastDateText = last.toString().left(10);
    return TResult::Done();
}

template <typename F> void TCycleReadings::forRange(const QString& from, const QString& to, F f) const {
    if (to < from)
        return;
    for (auto it = m_days.lower_bound(from); it != m_days.end() && it->first <= to; ++it)
        f(it->second);
}

std::optional<double> TCycleReadings::bandSum(int band, const QString& from, const QString& to) const {
    if (band < 0 || band >= bandCount)
        return std::nullopt;
    double sum = 0;
    qint64 counted = 0;
    forRange(from, to, [&](const DaySums& d) {
        sum += d.kwh[band];
        counted += d.counted[band];
    });
    if (counted == 0)
        return std::nullopt;
    return sum;
}

std::optional<double> TCycleReadings::solarSum(const QString& from, const QString& to) const {
    double sum = 0;
    qint64 counted = 0;
    forRange(from, to, [&](const DaySums& d) {
        sum += d.solar;
        counted += d.solarCounted;
    });
    if (counted == 0)
        return std::nullopt;
    return sum;
}

std::optional<double> TCycleReadings::solarSum() const {
    double sum = 0;
    qint64 counted = 0;
    for (const auto& [day, d] : m_days) {
        sum += d.solar;
        counted += d.solarCounted;
    }
    if (counted == 0)
        return std::nullopt;
    return sum;
}
