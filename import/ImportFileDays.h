#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <vector>

// The day column of the meter data import file.
//
// The conversion writes each day in the short date form of the computer it runs on (year widened
// to four digits), and the forms differ between regional settings: "3/4/2021" (day first),
// "4/3/2021" (month first), "03.04.2021", "2021-04-03", "2021/04/03", "3 Apr 2021" (LANG=C). The
// import may run under another setting than the conversion did (a scheduled job and the desktop
// often differ). So the file names its day form in its second line ("DayForm=d/MM/yyyy"), and
// every day is read in that form, whatever the reading computer's own.
//
// Files written before the form was named are read in every form that some setting writes, as
// long as the day it stands for is certain:
//  - the year first ("2021/04/03", "2021-04-03", "2021. 4. 3."): year, month, day;
//  - the month by name ("3 Apr 2021"), in English or in this computer's language;
//  - day and month as numbers and the year last ("3/4/2021", "03.04.2021", "4/3/2021"): whether the
//    day or the month comes first is decided once for the whole file from the file's own days
//    (ImportDayColumn); a file whose days leave it in doubt is refused, never guessed.
// The year always has four digits; digits of any script are read, and other characters between
// the numbers only separate them.
namespace ImportFile {

enum class DayOrder { Unknown, DayMonth, MonthDay };

// The day column's form on a computer with this locale: its short date form, year widened to four
// digits, without "," (which would split the field).
QString DayFormat(const QLocale& locale = QLocale::system());
QString DayText(const QDate& day, const QLocale& locale = QLocale::system());

// The order of day and month in the locale's own day form when that form writes both as numbers
// with the year last; Unknown when it puts the year first or names the month.
DayOrder OwnDayOrder(const QLocale& locale = QLocale::system());
// The same for a day form (a date format as DayFormat gives it).
DayOrder DayOrderOfFormat(const QString& format);

// Reads one day without its file: year first, a month name, or day and month as numbers in this
// computer's own order. Invalid when it is none of these.
QDate ReadDay(const QString& text);

// A line of the file where the day text changes.
struct DayLine {
    int line = 0;
    QString text;
};

// Reads the day column of one import file.
class ImportDayColumn {
public:
    explicit ImportDayColumn(const QLocale& reading = QLocale::system());

    // Reads every day in this form (the file's "DayForm=" field). False, with the reason in *why,
    // when the form does not say where day, month and year stand.
    bool useNamedForm(const QString& format, QString* why);
    bool hasNamedForm() const { return !m_namedForm.isEmpty(); }

    // For a file that names no form: decides how days written with day and month as numbers are
    // read, from the file's days (each
    // line where the day text changes, in file order) and its span (line 2). An order fits the
    // file when each such day, read in it, is a date within the span and not before the day
    // before it. When the two orders read every day alike there is nothing to decide; otherwise
    // the order that fits is taken when only one does; when both fit, the one that reads the
    // file's first and last day as the span's first and last day, if only one does. Every other
    // file is refused: at its first day whose reading is in doubt when both orders fit, else at
    // its first day that does not fit this computer's own order (day first when it has none).
    void decide(const std::vector<DayLine>& days, const QDate& first, const QDate& last);

    DayOrder order() const { return m_order; }
    // After decide(): the line and reason of the refusal; line 0 when the days can be read.
    int refusedLine() const { return m_refusedLine; }
    const QString& refusal() const { return m_refusal; }

    // The day a text stands for; invalid, with the reason in *why, when it cannot be read.
    QDate read(const QString& text, QString* why = nullptr) const;

private:
    QLocale m_reading;
    DayOrder m_order;
    QString m_namedForm;  // the file's own day form; empty when it names none
    int m_namedShape = 0; // how the named form writes a day (DayParts::Form)
    int m_refusedLine = 0;
    QString m_refusal;
};

} // namespace ImportFile
