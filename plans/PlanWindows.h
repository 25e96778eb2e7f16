#pragma once

#include "plans/PlanModel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

constexpr int halfHoursPerDay = 48;
// Day kinds of a window table: 1 (Monday) to 7 (Sunday) as QDate::dayOfWeek, 8 a public holiday.
constexpr int holidayKind = 8;
constexpr int dayKinds = 9;

// Which block's windows each half-hour of each kind of day starts in. A table that uses public
// holidays (a window names PUBLIC_HOLIDAYS) prices a holiday by the holiday windows alone; one
// that does not prices a holiday as its weekday.
struct TSlotTable {
    std::array<std::array<std::int8_t, halfHoursPerDay>, dayKinds> block{};  // -1: in no window
    std::array<std::array<std::uint8_t, halfHoursPerDay>, dayKinds> count{}; // windows it is in
    bool usesHolidays = false;

    int kindOf(int dayOfWeek, bool holiday) const {
        return usesHolidays && holiday ? holidayKind : dayOfWeek;
    }
};

// The table of a list of blocks. A block without windows covers every half-hour of every day;
// where windows overlap the first block in the document's order takes the half-hour.
TSlotTable BuildSlotTable(const std::vector<TRateBlock>& blocks);

// Where every half-hour of every day is not in exactly one window: one line per stretch of half
// hours, the days that share it joined ("MON, TUE, WED, THU, FRI 15:00-20:59: in 2 windows (PEAK
// \"Peak\", SHOULDER \"Shoulder\")", "SAT, SUN 00:00-06:59: in no window"). Empty when sound.
QStringList WindowProblems(const std::vector<TRateBlock>& blocks, const TSlotTable& table);

// Where the seasons of a plan's usage rates leave days of the year without a rate, or give a day
// two: one line per stretch of days ("05-01 to 08-31: no tariff period with usage rates"). Seasons of
// different charge types are parts added together and are checked apart.
QStringList SeasonProblems(const TPlan& plan);

// Every structural problem of a plan: its seasons, then the usage windows of each season and of
// its controlled load, each line starting with the JSON path of what it is about.
QStringList PlanProblems(const TPlan& plan);

// "15:00-20:59" (the last minute shown) of a window; "all day" for the whole day.
QString WindowTimesText(const TTimeWindow& window);
// "MON, TUE" / "every day" / "every day and PUBLIC_HOLIDAYS" of a day set.
QString DaysText(unsigned days);
