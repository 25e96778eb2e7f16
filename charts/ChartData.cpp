#include "charts/ChartData.h"

#include "analysis/AnalysisDatabase.h"
#include "analysis/BillFields.h"
#include "analysis/CycleReadings.h"
#include "analysis/CycleStatistics.h"
#include "analysis/DayIntervals.h"
#include "framework/TKorvelODBConnect.h"

namespace {
const QString red = QStringLiteral("red");
const QString blue = QStringLiteral("blue");
const QString yellow = QStringLiteral("yellow");
const QString lime = QStringLiteral("lime");
const QString fuchsia = QStringLiteral("fuchsia");
const QString teal = QStringLiteral("teal");
const QString green = QStringLiteral("green");
const QString maroon = QStringLiteral("maroon");

std::optional<double> numberOf(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

TResult dataAnalysisError(const QString& text) {
    return TResult::Error(text, QStringLiteral("Data Analysis"));
}
} // namespace

TDayDetail ShowDayDetail(const TDay& day, const TConfig& config, const TReadingStats& stats) {
    TDayDetail d;
    const QString dayText = DateToSqlString(day.date);
    const double peakRate = PeriodRate(stats, dayText, kindPeak);
    const double offPeakRate = PeriodRate(stats, dayText, kindOffPeak);
    const double shoulderRate = PeriodRate(stats, dayText, kindShoulder);
    const double controlledRate = PeriodRate(stats, dayText, kindControlled);
    for (const TInterval& i : day.intervals) {
        // Each reading's kWh in the band it was read in, its controlled load beside it.
        double peak = 0, offPeak = 0, shoulder = 0, controlled = 0;
        if (i.band == QLatin1String("OFFPEAK")) {
            offPeak = i.kwh;
            d.offPeakCost += i.kwh * offPeakRate;
        } else if (i.band == QLatin1String("SHOULDER")) {
            shoulder = i.shoulderKwh;
            d.shoulderCost += i.shoulderKwh * shoulderRate;
        } else if (i.band != QLatin1String("CONTROLLED")) {
            peak = i.kwh;
            d.peakCost += i.kwh * peakRate;
        }
        if (i.controlledLoad > 0) {
            controlled = i.controlledLoad;
            d.controlledCost += i.controlledLoad * controlledRate;
        }
        d.peakKwh += peak;
        d.offPeakKwh += offPeak;
        d.shoulderKwh += shoulder;
        d.controlledKwh += controlled;
        d.solarKwh += i.solarKwh;

        d.pollTime[pollPeak].push_back({i.timeLabel, peak, red});
        d.pollTime[pollOffPeak].push_back({i.timeLabel, offPeak, blue});
        d.pollTime[pollControlled].push_back({i.timeLabel, controlled, yellow});
        d.pollTime[pollSolar].push_back({QString::number(i.solarKwh), -i.solarKwh, lime});
        d.pollTime[pollShoulder].push_back({i.timeLabel, shoulder, fuchsia});
        d.pollTime[pollCombined].push_back(
            {i.timeLabel, peak + offPeak + shoulder + controlled - i.solarKwh, teal});
    }
    d.solarIncome = d.solarKwh * stats.solarRate;
    d.meterCharge = MeterRateOfDay(stats, day.date);
    d.totalKwh = d.peakKwh + d.shoulderKwh + d.offPeakKwh + d.controlledKwh;
    d.totalCost =
        d.meterCharge + d.peakCost + d.offPeakCost + d.controlledCost + d.shoulderCost - d.solarIncome;

    if (config.incPeak)
        d.dayTotals.push_back({QStringLiteral("Peak"), d.peakKwh, red});
    if (config.incShoulder)
        d.dayTotals.push_back({QStringLiteral("Shoulder"), d.shoulderKwh, fuchsia});
    if (config.incOffPeak)
        d.dayTotals.push_back({QStringLiteral("Off Peak"), d.offPeakKwh, blue});
    if (config.incControlledLoad)
        d.dayTotals.push_back({QStringLiteral("Controlled"), d.controlledKwh, yellow});
    if (config.solarGeneration)
        d.dayTotals.push_back({QStringLiteral("Solar"), d.solarKwh, lime});
    d.dayTotals.push_back({QStringLiteral("Total"), d.totalKwh, teal});

    if (config.incPeak)
        d.dayCosts.push_back({QStringLiteral("@ Peak"), d.peakCost, red});
    if (config.incShoulder)
        d.dayCosts.push_back({QStringLiteral("@ Shoulder"), d.shoulderCost, fuchsia});
    if (config.incOffPeak)
        d.dayCosts.push_back({QStringLiteral("@ Off Peak"), d.offPeakCost, blue});
    if (config.incControlledLoad)
        d.dayCosts.push_back({QStringLiteral("@ Controlled"), d.controlledCost, yellow});
    if (config.solarGeneration)
        d.dayCosts.push_back({QStringLiteral("Solar"), d.solarIncome, lime});
    d.dayCosts.push_back({QStringLiteral("Meter Charge"), d.meterCharge, fuchsia});
    d.dayCosts.push_back({QStringLiteral("Total Day Cost"), d.totalCost, teal});
    return d;
}

TResult LoadDayWeather(TOdbcSession& session, const QDate& day, TWeather& weather) {
    weather = TWeather{};
    const bool ok = session.query(
        QStringLiteral(
            "SELECT MinC, MaxC, Rainfall, Temp9amC, TempC3pm FROM weather WHERE Date = ? ORDER BY id"),
        {DateToSqlString(day)}, [&](const QVariantList& row) {
            weather.found = true;
            weather.minC = numberOf(row.value(0));
            weather.maxC = numberOf(row.value(1));
            weather.rainfall = numberOf(row.value(2));
            weather.temp9am = numberOf(row.value(3));
            weather.temp3pm = numberOf(row.value(4));
            return false;
        });
    if (!ok)
        return TResult::Error(QStringLiteral("The weather of %1 could not be read: %2")
                                  .arg(day.toString(QStringLiteral("dd/MM/yyyy")), session.lastError()),
                              QStringLiteral("Weather"));
    return TResult::Done();
}

TChartSeries WeatherPoints(const TWeather& weather) {
    TChartSeries points(47);
    const auto place = [&points](int position, const QString& label, const std::optional<double>& value,
                                 const QString& colour) {
        points[size_t(position - 1)] = {label, value, colour};
    };
    place(4, QStringLiteral("Min"), weather.minC, yellow);
    place(8, QStringLiteral("Max"), weather.maxC, red);
    place(18, QStringLiteral("09:00am"), weather.temp9am, green);
    place(30, QStringLiteral("3:00pm"), weather.temp3pm, maroon);
    place(40, QStringLiteral("Rain"), weather.rainfall, teal);
    return points;
}

QString GraphsTitle(const QDate& billFrom, const QDate& billTo, const QString& nmi) {
    const QString format = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("Ohmix - Data Analysis ") + billFrom.toString(format) + QStringLiteral(" to ") +
           billTo.toString(format) + QStringLiteral(" for NMI: ") + nmi;
}

TResult GraphsTitleOfCycle(TOdbcSession& session, int cycleId, QString& title) {
    bool found = false;
    const bool ok =
        session.query(QStringLiteral("SELECT readCycle.dateFrom, readCycle.dateTo, meter.nmi FROM readCycle "
                                     "LEFT JOIN meter ON meter.id = readCycle.nmiId WHERE readCycle.id = ?"),
                      {cycleId}, [&](const QVariantList& row) {
                          found = true;
                          title =
                              GraphsTitle(DateOfSqlText(row.value(0).toString()),
                                          DateOfSqlText(row.value(1).toString()), VariantText(row.value(2)));
                          return false;
                      });
    if (!ok)
        return dataAnalysisError(
            QStringLiteral("Read cycle %1 could not be read: %2").arg(cycleId).arg(session.lastError()));
    if (!found)
        return dataAnalysisError(QStringLiteral("Read cycle %1 does not exist.").arg(cycleId));
    return TResult::Done();
}

QString TChartCycle::title() const {
    return GraphsTitle(billFrom, billTo, nmi);
}

QStringList TChartCycle::monthNames() const {
    QStringList names;
    for (const TByMonth& m : stats.monthRecords)
        names << m.name;
    return names;
}

const TDay* TChartCycle::dayOf(const QDate& date) const {
    if (days.empty() || !date.isValid())
        return nullptr;
    const qint64 index = days.front().date.daysTo(date);
    if (index < 0 || index >= qint64(days.size()) || days[size_t(index)].date != date)
        return nullptr;
    return &days[size_t(index)];
}

TResult LoadChartCycle(TOdbcSession& session, int cycleId, TChartCycle& cycle) {
    TChartCycle c;
    c.cycleId = cycleId;
    TBillFields bill;
    if (const TResult loaded = TBillFields::Load(session, cycleId, bill); loaded.failed())
        return loaded;
    c.meterId = bill.meterId;
    if (const TResult read = ReadMeterConfig(session, c.meterId, c.config); read.failed())
        return read;
    const std::vector<QVariantList> meter =
        session.rows(QStringLiteral("SELECT nmi, address FROM meter WHERE id = ?"), {c.meterId});
    if (!meter.empty()) {
        c.nmi = VariantText(meter.front().value(0));
        c.address = VariantText(meter.front().value(1));
    }
    TCycleReadings readings;
    if (const TResult loaded = readings.load(session, cycleId); loaded.failed())
        return loaded;
    if (readings.isEmpty())
        return dataAnalysisError(
            QStringLiteral("Read cycle %1 has no readings: there is nothing to chart.").arg(cycleId));
    try {
        c.billFrom = bill.dateFrom;
        c.billTo = bill.dateTo;
        c.stats = ComputeCycleStatistics(readings, bill);
    } catch (const TAnalysisError& e) {
        return dataAnalysisError(e.text());
    }
    c.days = MakeCycleDays(c.stats);
    if (const TResult loaded = LoadAllDayIntervals(c.days, session, c.stats, cycleId); loaded.failed())
        return loaded;

    for (const TByMonth& m : c.stats.monthRecords) {
        const QString label = m.name.left(3);
        if (c.config.incPeak)
            c.monthlyBars.push_back({QStringLiteral("Peak ") + label, m.bands[bandPeak].kwh, red});
        if (c.config.incShoulder)
            c.monthlyBars.push_back(
                {QStringLiteral("Shoulder ") + label, m.bands[bandShoulder].kwh, fuchsia});
        if (c.config.incOffPeak)
            c.monthlyBars.push_back({QStringLiteral("Off Peak ") + label, m.bands[bandOffPeak].kwh, blue});
        if (c.config.incControlledLoad)
            c.monthlyBars.push_back(
                {QStringLiteral("C / Load ") + label, m.bands[bandControlledLoad].kwh, yellow});
        if (c.config.solarGeneration)
            c.monthlyBars.push_back({QStringLiteral("Solar ") + label, m.solarKwh, lime});
    }
    cycle = std::move(c);
    return TResult::Done();
}

TMonthDays MonthDays(const TChartCycle& cycle, int monthIndex) {
    TMonthDays m;
    const std::vector<TByMonth>& months = cycle.stats.monthRecords;
    if (monthIndex < 0 || size_t(monthIndex) >= months.size())
        return m;
    const TByMonth& record = months[size_t(monthIndex)];
    m.year = record.year;
    m.month = record.month;
    m.daysInMonth = QDate(m.year, m.month, 1).daysInMonth();
    int last = m.daysInMonth;
    const QDate lastDate = cycle.stats.lastDate;
    if (size_t(monthIndex) + 1 == months.size() && lastDate.year() == m.year && lastDate.month() == m.month)
        last = lastDate.day();
    for (int day = 1; day <= last; ++day)
        m.dayNumbers << day;
    const QDate firstDate = cycle.stats.firstDate;
    if (monthIndex == 0 && firstDate.year() == m.year && firstDate.month() == m.month)
        m.initialDay = firstDate.day();
    return m;
}

namespace DayNotes {

namespace {
const QString where =
    QStringLiteral(" FROM valueNotes WHERE selDate = ? AND periodId = ? AND valueIndex = ? ORDER BY id");
}

TResult Load(TOdbcSession& session, const QDate& day, int cycleId, int k, QString& note, bool* exists) {
    note.clear();
    bool found = false;
    const bool ok = session.query(QStringLiteral("SELECT note") + where, {DateToSqlString(day), cycleId, k},
                                  [&](const QVariantList& row) {
                                      found = true;
                                      note = row.value(0).toString();
                                      return false;
                                  });
    if (exists)
        *exists = found;
    if (!ok)
        return TResult::Error(QStringLiteral("The note could not be read: %1").arg(session.lastError()),
                              QStringLiteral("Notes"));
    return TResult::Done();
}

TResult Save(TOdbcSession& session, const QDate& day, int cycleId, int k, const QString& note) {
    const QVariant id =
        session.value(QStringLiteral("SELECT id") + where, {DateToSqlString(day), cycleId, k});
    bool ok = false;
    if (id.isNull())
        ok = session.exec(
            QStringLiteral(
                "INSERT INTO valueNotes (selDate, periodId, valueIndex, note) VALUES (?, ?, ?, ?)"),
            {DateToSqlString(day), cycleId, k, note});
    else
        ok = session.exec(QStringLiteral("UPDATE valueNotes SET note = ? WHERE id = ?"), {note, id});
    if (!ok)
        return TResult::Error(QStringLiteral("The note of %1 was not stored: %2")
                                  .arg(day.toString(QStringLiteral("dd/MM/yyyy")), session.lastError()),
                              QStringLiteral("Notes"));
    return TResult::Done();
}

QString ProposedText(const QDate& day, double value, int k) {
    const int minutes = (k + 1) * 30;
    const QString end = IntervalTimeLabel(
        QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0')));
    return QLocale::c().toString(day, QStringLiteral("ddd MMM dd, yyyy")) + QStringLiteral("\r\n\r\n") +
           FormatFloat(value, QStringLiteral("####0.00")) + QStringLiteral("kWh @ ") + end;
}

} // namespace DayNotes
