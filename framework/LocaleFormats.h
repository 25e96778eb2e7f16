#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The system's short date and date-time forms, as the program writes and reads dates that the
// user sees or that go into the meter data import file. The year is always widened to four
// digits: Qt's short form of many locales has a two-digit year, and "1/2/21" would read back as
// 1 February 1921.
namespace LocaleFormats {

// A date/time format with every two-digit year ("yy") widened to "yyyy"; quoted text is kept.
QString WidenYear(const QString& format);

QString ShortDateFormat(); // QLocale::system() short date form, year widened
QString ShortDateFormat(const QLocale& locale);
QString DateTimeFormat(); // QLocale::system() short date-time form, year widened

QString FormatShortDate(const QDate& date);
QString FormatDateTime(const QDateTime& dateTime);

// Reads a date written in the short date form; also accepts YYYY/MM/DD. Invalid when neither fits.
QDate ParseShortDate(const QString& text);

} // namespace LocaleFormats
