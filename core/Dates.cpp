#include "core/Dates.h"

#include <QLocale>

namespace Dates {

QString MonthName(int month, int shortFlag) {
    if (month < 1 || month > 12)
        return QString();
    return QLocale::c().monthName(month, shortFlag == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
}

QString WeekdayName(int day, int shortFlag) {
    if (day < 1 || day > 7)
        return QString();
    return QLocale::c().dayName(day, shortFlag == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
}

QStringList MonthsBetween(const QDate& endDate, const QDate& startDate) {
    const int from = startDate.month();
    const int to = endDate.month();
    int count = 0;
    if (from < to)
        count = to - from + 1;
    else if (to < from)
        count = to - from + 13;
    QStringList months;
    for (int i = 0, m = from; i < count; ++i) {
        months << MonthName(m, 0);
        m = m == 12 ? 1 : m + 1;
    }
    return months;
}

qint64 MinutesBetween(const QDateTime& a, const QDateTime& b) {
    // Wall-clock difference: the program's date-times carry no time zone, so a daylight-saving
    // change between them must not add or lose an hour.
    const qint64 days = a.date().daysTo(b.date());
    const qint64 msecs = days * 86400000LL + a.time().msecsTo(b.time());
    return (msecs < 0 ? -msecs : msecs) / 60000;
}

QString MonthEndText(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.daysInMonth(), 2, 10, QLatin1Char('0'));
}

} // namespace Dates
