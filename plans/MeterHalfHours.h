#pragma once

#include "framework/KorvelMessages.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

class TOdbcSession;

// A meter's half-hours over a span of days, in AEST (the time of NEM12 intervals): the kWh used
// (general consumption), the controlled-load kWh and the exported solar kWh of every half-hour.
// Half-hour h of a day starts at h * 30 minutes (the reading ending "0:30" is half-hour 0, the one
// ending "00:00" half-hour 47).
struct THalfHours {
    QDate firstDay;
    int dayCount = 0;
    std::vector<double> used;       // dayCount * 48
    std::vector<double> controlled; // dayCount * 48
    std::vector<double> exported;   // dayCount * 48
    std::vector<std::uint8_t> read; // 1 where the half-hour has a reading
    qint64 readings = 0;            // half-hours with a reading
    qint64 duplicates = 0;          // readings of a half-hour already read (the first one is kept)

    QDate lastDay() const { return firstDay.addDays(dayCount - 1); }
    size_t index(int day, int halfHour) const { return size_t(day) * 48 + size_t(halfHour); }
    // An empty span of the days first..last.
    void reset(const QDate& first, const QDate& last);
    qint64 missing() const { return qint64(dayCount) * 48 - readings; }
};

// The half-hour of a reading's end time ("0:30" is 0, "23:30" 46, "00:00" and "24:00" 47); -1 when
// the text is not such a time.
int HalfHourOfEndTime(const QString& pollTime);

// The readings of a read cycle, from the day of its first reading to the day of its last (as the
// bill check counts them). An error ("Plan Comparison") when they cannot be read or there are none.
TResult LoadCycleHalfHours(TOdbcSession& session, int cycleId, THalfHours& out);
// The readings of a meter from..to (both days included), whichever read cycles hold them. An
// error when they cannot be read, when the dates are not a span, or when the span has no reading.
TResult LoadMeterHalfHours(TOdbcSession& session, int meterId, const QDate& from, const QDate& to,
                           THalfHours& out);
