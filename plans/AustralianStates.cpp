#include "plans/AustralianStates.h"

#include <array>
#include <map>

namespace {

constexpr int kStates = 9; // TState values, unknown included

const std::array<const char*, kStates> kCodes = {"", "NSW", "VIC", "QLD", "SA", "WA", "TAS", "ACT", "NT"};

// A set of states as bits of their TState values.
constexpr unsigned bit(TState s) {
    return 1u << unsigned(s);
}
constexpr unsigned NSW = bit(TState::NSW), VIC = bit(TState::VIC), QLD = bit(TState::QLD),
                   SA = bit(TState::SA), WA = bit(TState::WA), TAS = bit(TState::TAS), ACT = bit(TState::ACT),
                   NT = bit(TState::NT);
constexpr unsigned ALL = NSW | VIC | QLD | SA | WA | TAS | ACT | NT;

struct Holiday {
    const char* date; // YYYY-MM-DD
    unsigned states;
    int fromMinute; // 0: the whole day; otherwise the evening from that minute
    const char* name;
};

// Statewide public holidays as the states and territories proclaimed them. Where a holiday falls
// on a weekend the day the state adds (e.g. Monday 2 January 2023) is listed as well.
const Holiday kHolidays[] = {
    // 2023
    {"2023-01-01", ALL & ~TAS, 0, "New Year's Day"},
    {"2023-01-02", ALL, 0, "New Year's Day holiday"},
    {"2023-01-26", ALL, 0, "Australia Day"},
    {"2023-03-06", WA, 0, "Labour Day"},
    {"2023-03-13", VIC, 0, "Labour Day"},
    {"2023-03-13", SA, 0, "Adelaide Cup Day"},
    {"2023-03-13", TAS, 0, "Eight Hours Day"},
    {"2023-03-13", ACT, 0, "Canberra Day"},
    {"2023-04-07", ALL, 0, "Good Friday"},
    {"2023-04-08", NSW | VIC | QLD | SA | ACT | NT, 0, "Easter Saturday"},
    {"2023-04-09", NSW | VIC | QLD | WA | ACT, 0, "Easter Sunday"},
    {"2023-04-10", ALL, 0, "Easter Monday"},
    {"2023-04-25", ALL, 0, "Anzac Day"},
    {"2023-05-01", QLD, 0, "Labour Day"},
    {"2023-05-01", NT, 0, "May Day"},
    {"2023-05-29", ACT, 0, "Reconciliation Day"},
    {"2023-06-05", WA, 0, "Western Australia Day"},
    {"2023-06-12", NSW | VIC | SA | TAS | ACT | NT, 0, "King's Birthday"},
    {"2023-08-07", NT, 0, "Picnic Day"},
    {"2023-09-25", WA, 0, "King's Birthday"},
    {"2023-09-29", VIC, 0, "Friday before the AFL Grand Final"},
    {"2023-10-02", NSW | SA | ACT, 0, "Labour Day"},
    {"2023-10-02", QLD, 0, "King's Birthday"},
    {"2023-11-07", VIC, 0, "Melbourne Cup"},
    {"2023-12-24", QLD, 18 * 60, "Christmas Eve (from 18:00)"},
    {"2023-12-24", SA | NT, 19 * 60, "Christmas Eve (from 19:00)"},
    {"2023-12-25", ALL, 0, "Christmas Day"},
    {"2023-12-26", ALL & ~SA, 0, "Boxing Day"},
    {"2023-12-26", SA, 0, "Proclamation Day"},
    {"2023-12-31", SA | NT, 19 * 60, "New Year's Eve (from 19:00)"},
    // 2024
    {"2024-01-01", ALL, 0, "New Year's Day"},
    {"2024-01-26", ALL, 0, "Australia Day"},
    {"2024-03-04", WA, 0, "Labour Day"},
    {"2024-03-11", VIC, 0, "Labour Day"},
    {"2024-03-11", SA, 0, "Adelaide Cup Day"},
    {"2024-03-11", TAS, 0, "Eight Hours Day"},
    {"2024-03-11", ACT, 0, "Canberra Day"},
    {"2024-03-29", ALL, 0, "Good Friday"},
    {"2024-03-30", NSW | VIC | QLD | SA | ACT | NT, 0, "Easter Saturday"},
    {"2024-03-31", NSW | VIC | QLD | SA | WA | ACT, 0, "Easter Sunday"},
    {"2024-04-01", ALL, 0, "Easter Monday"},
    {"2024-04-25", ALL, 0, "Anzac Day"},
    {"2024-05-06", QLD, 0, "Labour Day"},
    {"2024-05-06", NT, 0, "May Day"},
    {"2024-05-27", ACT, 0, "Reconciliation Day"},
    {"2024-06-03", WA, 0, "Western Australia Day"},
    {"2024-06-10", NSW | VIC | SA | TAS | ACT | NT, 0, "King's Birthday"},
    {"2024-08-05", NT, 0, "Picnic Day"},
    {"2024-09-23", WA, 0, "King's Birthday"},
    {"2024-09-27", VIC, 0, "Friday before the AFL Grand Final"},
    {"2024-10-07", NSW | SA | ACT, 0, "Labour Day"},
    {"2024-10-07", QLD, 0, "King's Birthday"},
    {"2024-11-05", VIC, 0, "Melbourne Cup"},
    {"2024-12-24", QLD, 18 * 60, "Christmas Eve (from 18:00)"},
    {"2024-12-24", SA | NT, 19 * 60, "Christmas Eve (from 19:00)"},
    {"2024-12-25", ALL, 0, "Christmas Day"},
    {"2024-12-26", ALL & ~SA, 0, "Boxing Day"},
    {"2024-12-26", SA, 0, "Proclamation Day"},
    {"2024-12-31", SA | NT, 19 * 60, "New Year's Eve (from 19:00)"},
    // 2025
    {"2025-01-01", ALL, 0, "New Year's Day"},
    {"2025-01-27", ALL, 0, "Australia Day holiday"},
    {"2025-03-03", WA, 0, "Labour Day"},
    {"2025-03-10", VIC, 0, "Labour Day"},
    {"2025-03-10", SA, 0, "Adelaide Cup Day"},
    {"2025-03-10", TAS, 0, "Eight Hours Day"},
    {"2025-03-10", ACT, 0, "Canberra Day"},
    {"2025-04-18", ALL, 0, "Good Friday"},
    {"2025-04-19", NSW | VIC | QLD | SA | ACT | NT, 0, "Easter Saturday"},
    {"2025-04-20", NSW | VIC | QLD | SA | WA | ACT, 0, "Easter Sunday"},
    {"2025-04-21", ALL, 0, "Easter Monday"},
    {"2025-04-25", ALL, 0, "Anzac Day"},
    {"2025-05-05", QLD, 0, "Labour Day"},
    {"2025-05-05", NT, 0, "May Day"},
    {"2025-06-02", WA, 0, "Western Australia Day"},
    {"2025-06-02", ACT, 0, "Reconciliation Day"},
    {"2025-06-09", NSW | VIC | SA | TAS | ACT | NT, 0, "King's Birthday"},
    {"2025-08-04", NT, 0, "Picnic Day"},
    {"2025-09-26", VIC, 0, "Friday before the AFL Grand Final"},
    {"2025-09-29", WA, 0, "King's Birthday"},
    {"2025-10-06", NSW | SA | ACT, 0, "Labour Day"},
    {"2025-10-06", QLD, 0, "King's Birthday"},
    {"2025-11-04", VIC, 0, "Melbourne Cup"},
    {"2025-12-24", QLD, 18 * 60, "Christmas Eve (from 18:00)"},
    {"2025-12-24", SA | NT, 19 * 60, "Christmas Eve (from 19:00)"},
    {"2025-12-25", ALL, 0, "Christmas Day"},
    {"2025-12-26", ALL & ~SA, 0, "Boxing Day"},
    {"2025-12-26", SA, 0, "Proclamation Day"},
    {"2025-12-31", SA | NT, 19 * 60, "New Year's Eve (from 19:00)"},
};

// The table by state and day (Julian day number), built once.
const Holiday* holidayOf(TState state, const QDate& day) {
    static const std::array<std::map<qint64, const Holiday*>, kStates> byState = [] {
        std::array<std::map<qint64, const Holiday*>, kStates> table;
        for (const Holiday& h : kHolidays)
            for (int s = 1; s < kStates; ++s)
                if (h.states & (1u << unsigned(s)))
                    table[size_t(s)]
                         [QDate::fromString(QString::fromLatin1(h.date), Qt::ISODate).toJulianDay()] = &h;
        return table;
    }();
    if (state == TState::unknown || !day.isValid())
        return nullptr;
    const auto& days = byState[size_t(state)];
    const auto it = days.find(day.toJulianDay());
    return it == days.end() ? nullptr : it->second;
}

// The first Sunday of a month.
QDate firstSunday(int year, int month) {
    QDate d(year, month, 1);
    return d.addDays((7 - d.dayOfWeek()) % 7);
}

} // namespace

QString StateCode(TState state) {
    return QString::fromLatin1(kCodes[size_t(state)]);
}

TState StateOfCode(const QString& code) {
    const QString upper = code.trimmed().toUpper();
    for (int i = 1; i < kStates; ++i)
        if (!upper.isEmpty() && upper == QLatin1String(kCodes[size_t(i)]))
            return TState(i);
    return TState::unknown;
}

const QStringList& StateCodes() {
    static const QStringList codes = [] {
        QStringList list;
        for (int i = 1; i < kStates; ++i)
            list << QString::fromLatin1(kCodes[size_t(i)]);
        return list;
    }();
    return codes;
}

TState StateOfferedForNmi(const QString& nmi) {
    const QString t = nmi.trimmed().toUpper();
    if (t.isEmpty())
        return TState::unknown;
    switch (t.at(0).unicode()) {
    case '4':
    case 'N':
        return TState::NSW;
    case '6':
    case 'V':
        return TState::VIC;
    case '3':
    case 'Q':
        return TState::QLD;
    case '2':
    case 'S':
        return TState::SA;
    case '8':
    case 'T':
        return TState::TAS;
    case '7':
        return TState::ACT;
    case 'W':
        return TState::WA;
    default:
        return TState::unknown;
    }
}

int StandardOffsetMinutes(TState state) {
    switch (state) {
    case TState::SA:
    case TState::NT:
        return -30;
    case TState::WA:
        return -120;
    default:
        return 0;
    }
}

bool HasDaylightSaving(TState state) {
    return state == TState::NSW || state == TState::VIC || state == TState::SA || state == TState::TAS ||
           state == TState::ACT;
}

int LocalOffsetMinutes(TState state, const QDate& aestDay, int aestMinute) {
    const int standard = StandardOffsetMinutes(state);
    if (!HasDaylightSaving(state))
        return standard;
    // The instant in the state's standard time, compared with the change-overs at 2:00 standard
    // time on the first Sundays of October and April.
    int minute = aestMinute + standard;
    QDate day = aestDay;
    if (minute < 0) {
        minute += 1440;
        day = day.addDays(-1);
    }
    const auto before = [&](const QDate& changeDay) {
        return day < changeDay || (day == changeDay && minute < 120);
    };
    const int year = day.year();
    const bool inSummer = !before(firstSunday(year, 10)) || before(firstSunday(year, 4));
    return standard + (inSummer ? 60 : 0);
}

int FirstHolidayYear() {
    return 2023;
}

int LastHolidayYear() {
    return 2025;
}

bool HolidayYearKnown(int year) {
    return year >= FirstHolidayYear() && year <= LastHolidayYear();
}

int PublicHolidayFrom(TState state, const QDate& localDay) {
    const Holiday* h = holidayOf(state, localDay);
    return h ? h->fromMinute : -1;
}

QString PublicHolidayName(TState state, const QDate& localDay) {
    const Holiday* h = holidayOf(state, localDay);
    return h ? QString::fromUtf8(h->name) : QString();
}
