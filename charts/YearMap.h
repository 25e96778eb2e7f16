#pragma once

#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

class TOdbcSession;

// The whole history of a meter as a grid: one row per day, one column per half hour, holding the
// kWh used (general and controlled load) and the kWh exported (solar), both to the thousandth, and
// the band of each reading.
struct TYearMap {
    enum Band : std::uint8_t { noReading = 0, peak, shoulder, offPeak, other };

    QDate firstDay;
    int dayCount = 0;
    std::vector<float> used;     // dayCount * 48; NaN where there is no reading
    std::vector<float> exported; // dayCount * 48
    std::vector<std::uint8_t> bands;
    float usedTop = 0; // the kWh shown in the strongest colour (almost every reading is below it)
    float exportedTop = 0;
    bool hasExport = false;
    qint64 readings = 0;

    static constexpr int columns = 48;
    size_t index(int row, int column) const { return size_t(row) * columns + size_t(column); }
    QDate dayOf(int row) const { return firstDay.addDays(row); }
};

// The column of a reading's end time: "0:30" is 0, "23:30" 46, "00:00" and "24:00" 47; -1 when
// the time is unreadable or not on a half hour.
int HalfHourColumn(const QString& pollTime);
// "0:00 am"-style text of the start and end of a half-hour column: "2:00 pm - 2:30 pm".
QString HalfHourText(int column);
// A band's name as the readings store it.
QString BandText(std::uint8_t band);

// Reads every reading of the meter. An error ("Year") when they cannot be read; a meter without
// readings gives an empty map.
TResult LoadYearMap(TOdbcSession& session, int meterId, TYearMap& map);

// The tooltip of a cell: "Tuesday 3 January 2023, 2:00 pm - 2:30 pm: 0.45 kWh used, PEAK" (or
// "... kWh exported"); "no reading" where there is none.
QString YearMapCellText(const TYearMap& map, int row, int column, bool exported);
