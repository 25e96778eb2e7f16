#include "plans/PlanWindows.h"

#include <QDate>

#include <map>

namespace {

const char* const kDayNames[dayKinds] = {
    "", "MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN", "PUBLIC_HOLIDAYS"};

QString minuteText(int minute) {
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// "07:00-09:59" of the half-hours first..last.
QString slotsText(int first, int last) {
    return minuteText(first * 30) + QLatin1Char('-') + minuteText(last * 30 + 29);
}

QString blockText(const TRateBlock& b) {
    return b.name == b.type || b.name.isEmpty() ? b.type : QStringLiteral("%1 \"%2\"").arg(b.type, b.name);
}

bool dayInSet(unsigned days, int kind) {
    return kind == holidayKind ? (days & publicHolidayBit) != 0 : (days & dayBit(kind)) != 0;
}

// The name of the problem of a half-hour, empty when it is in exactly one window.
QString problemOf(const std::vector<TRateBlock>& blocks, int kind, int slot) {
    QStringList in;
    for (const TRateBlock& b : blocks) {
        bool contained = b.windows.empty();
        for (const TTimeWindow& w : b.windows)
            if (dayInSet(w.days, kind) && w.containsMinute(slot * 30))
                contained = true;
        if (contained)
            in << blockText(b);
    }
    if (in.size() == 1)
        return QString();
    if (in.isEmpty())
        return QStringLiteral("in no window");
    return QStringLiteral("in %1 windows (%2)").arg(in.size()).arg(in.join(QStringLiteral(", ")));
}

// The leap year's days as month and day, in order.
std::vector<QDate> yearDays() {
    std::vector<QDate> days;
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1))
        days.push_back(d);
    return days;
}

QString monthDayText(const QDate& d) {
    return QStringLiteral("%1-%2")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

bool TTariffPeriod::covers(int month, int day) const {
    const int md = month * 100 + day;
    const int start = startMonth * 100 + startDay;
    const int end = endMonth * 100 + endDay;
    if (start <= end)
        return md >= start && md <= end;
    return md >= start || md <= end; // a season across the new year
}

TSlotTable BuildSlotTable(const std::vector<TRateBlock>& blocks) {
    TSlotTable t;
    for (auto& row : t.block)
        row.fill(-1);
    for (const TRateBlock& b : blocks)
        for (const TTimeWindow& w : b.windows)
            if (w.days & publicHolidayBit)
                t.usesHolidays = true;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const TRateBlock& b = blocks[i];
        for (int kind = 1; kind < dayKinds; ++kind)
            for (int slot = 0; slot < halfHoursPerDay; ++slot) {
                bool contained = b.windows.empty();
                for (const TTimeWindow& w : b.windows)
                    if (dayInSet(w.days, kind) && w.containsMinute(slot * 30))
                        contained = true;
                if (!contained)
                    continue;
                if (t.block[size_t(kind)][size_t(slot)] < 0)
                    t.block[size_t(kind)][size_t(slot)] = std::int8_t(i);
                ++t.count[size_t(kind)][size_t(slot)];
            }
    }
    return t;
}

QStringList WindowProblems(const std::vector<TRateBlock>& blocks, const TSlotTable& table) {
    // Stretches of half-hours with the same problem, per kind of day; then the kinds of day whose
    // stretches are alike are told together.
    std::map<QString, QStringList> daysOfStretches; // "07:00-09:59: in no window\n..." -> days
    std::vector<QString> order;
    const int lastKind = table.usesHolidays ? holidayKind : holidayKind - 1;
    for (int kind = 1; kind <= lastKind; ++kind) {
        QStringList stretches;
        int start = 0;
        QString current = problemOf(blocks, kind, 0);
        for (int slot = 1; slot <= halfHoursPerDay; ++slot) {
            const QString p = slot < halfHoursPerDay ? problemOf(blocks, kind, slot) : QStringLiteral("\x01");
            if (p == current)
                continue;
            if (!current.isEmpty())
                stretches << slotsText(start, slot - 1) + QStringLiteral(": ") + current;
            start = slot;
            current = p;
        }
        if (stretches.isEmpty())
            continue;
        const QString key = stretches.join(QLatin1Char('\n'));
        if (!daysOfStretches.count(key))
            order.push_back(key);
        daysOfStretches[key] << QString::fromLatin1(kDayNames[kind]);
    }
    QStringList lines;
    for (const QString& key : order) {
        const QString days = daysOfStretches[key].join(QStringLiteral(", "));
        for (const QString& stretch : key.split(QLatin1Char('\n')))
            lines << days + QLatin1Char(' ') + stretch;
    }
    return lines;
}

QStringList SeasonProblems(const TPlan& plan) {
    QStringList lines;
    QStringList types;
    for (const TTariffPeriod& p : plan.tariffPeriods)
        if (p.hasUsageRates && !types.contains(p.chargeType))
            types << p.chargeType;
    const std::vector<QDate> days = yearDays();
    for (const QString& type : types) {
        const QString of = types.size() > 1 ? QStringLiteral(" of type %1").arg(type) : QString();
        QString current;
        QDate start;
        const auto flush = [&](const QDate& last) {
            if (!current.isEmpty())
                lines << QStringLiteral("%1 to %2: %3").arg(monthDayText(start), monthDayText(last), current);
        };
        for (size_t i = 0; i <= days.size(); ++i) {
            QString problem = QStringLiteral("\x01");
            if (i < days.size()) {
                QStringList in;
                for (size_t k = 0; k < plan.tariffPeriods.size(); ++k) {
                    const TTariffPeriod& p = plan.tariffPeriods[k];
                    if (p.hasUsageRates && p.chargeType == type && p.covers(days[i].month(), days[i].day()))
                        in << QStringLiteral("tariffPeriod[%1] \"%2\"").arg(k).arg(p.name);
                }
                problem =
                    in.size() == 1 ? QString()
                    : in.isEmpty()
                        ? QStringLiteral("no tariff period with usage rates%1").arg(of)
                        : QStringLiteral("usage rates of %1 overlap").arg(in.join(QStringLiteral(" and ")));
            }
            if (i > 0 && problem == current)
                continue;
            if (i > 0)
                flush(days[i - 1]);
            if (i < days.size()) {
                start = days[i];
                current = problem;
            }
        }
    }
    return lines;
}

QStringList PlanProblems(const TPlan& plan) {
    const QString contract = plan.tariffPeriods.empty()
                                 ? QString()
                                 : plan.tariffPeriods.front().path.section(QLatin1Char('['), 0, 0);
    QStringList lines;
    for (const QString& s : SeasonProblems(plan))
        lines << contract + QStringLiteral(": ") + s;
    for (const TTariffPeriod& p : plan.tariffPeriods) {
        if (!p.hasUsageRates)
            continue;
        for (const QString& w : WindowProblems(p.blocks, BuildSlotTable(p.blocks)))
            lines << QStringLiteral("%1 (\"%2\"): %3").arg(p.path, p.name, w);
    }
    for (const TControlledLoad& c : plan.controlledLoads)
        for (const QString& w : WindowProblems(c.blocks, BuildSlotTable(c.blocks)))
            lines << QStringLiteral("%1 (\"%2\"): %3").arg(c.path, c.name, w);
    return lines;
}

QString WindowTimesText(const TTimeWindow& w) {
    if (w.startMinute == 0 && w.endMinute == 1440)
        return QStringLiteral("all day");
    return minuteText(w.startMinute) + QLatin1Char('-') + minuteText((w.endMinute + 1439) % 1440);
}

QString DaysText(unsigned days) {
    QStringList names;
    if ((days & everyWeekday) == everyWeekday) {
        names << QStringLiteral("every day");
    } else {
        for (int kind = 1; kind < holidayKind; ++kind)
            if (days & dayBit(kind))
                names << QString::fromLatin1(kDayNames[kind]);
    }
    if (days & publicHolidayBit)
        names << QStringLiteral("PUBLIC_HOLIDAYS");
    return names.join(names.size() == 2 && names.first() == QLatin1String("every day")
                          ? QStringLiteral(" and ")
                          : QStringLiteral(", "));
}
