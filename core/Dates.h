#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Month and weekday names (always the English ones, whatever the desktop's language: they are
// stored and compared as texts) and the date helpers the windows share.
namespace Dates {

// "January" to "December", or with shortFlag 1 "Jan" to "Dec"; empty for any other number.
QString MonthName(int month, int shortFlag);
// 1 "Monday" to 7 "Sunday", or with shortFlag 1 "Mon" to "Sun"; empty for any other number.
QString WeekdayName(int day, int shortFlag);

// The names of the months from the start date's month to the end date's month, across the year
// end; the years are not looked at, and the same month in both gives no month.
QStringList MonthsBetween(const QDate& endDate, const QDate& startDate);
// The whole minutes between two wall-clock date-times, never negative.
qint64 MinutesBetween(const QDateTime& a, const QDateTime& b);
// The last day of the date's month as YYYY/MM/DD.
QString MonthEndText(const QDate& date);

} // namespace Dates
