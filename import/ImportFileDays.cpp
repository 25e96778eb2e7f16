#include "import/ImportFileDays.h"

#include "core/Texts.h"
#include "framework/LocaleFormats.h"
#include "framework/TKorvelStatement.h"

#include <QStringList>

namespace ImportFile {
namespace {

// What one day text holds, before any order of day and month is chosen.
struct DayParts {
    enum Form { Unreadable, YearFirst, MonthName, Numbers } form = Unreadable;
    QDate date;                          // year first and month name; invalid when the parts make no date
    int first = 0, second = 0, year = 0; // numbers with the year last

    bool isNumbers() const { return form == Numbers; }
    QDate as(DayOrder order) const {
        if (form != Numbers)
            return date;
        return order == DayOrder::MonthDay ? QDate(year, first, second) : QDate(year, second, first);
    }
};

struct Token {
    int value = 0;
    int digits = 0; // 0: a word
    QString word;   // case folded
};

QString fold(QString name) {
    name.remove(QLatin1Char('.'));
    return name.trimmed().toCaseFolded();
}

// 1 to 12, 0 when the word names no month, -1 when it names two different months.
int monthOfName(const QString& word, const QLocale& reading) {
    int found = 0;
    for (const QLocale& locale : {QLocale::c(), reading}) {
        for (int m = 1; m <= 12; ++m) {
            for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
                if (fold(locale.monthName(m, type)) == word ||
                    fold(locale.standaloneMonthName(m, type)) == word) {
                    if (found != 0 && found != m)
                        return -1;
                    found = m;
                }
            }
        }
    }
    return found;
}

std::vector<Token> tokens(const QString& text) {
    std::vector<Token> out;
    enum { None, Number, Word } current = None;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        if (QChar::isDigit(c)) {
            if (current != Number)
                out.push_back(Token{});
            Token& t = out.back();
            if (t.digits < 9)
                t.value = t.value * 10 + QChar::digitValue(c);
            ++t.digits;
            current = Number;
        } else if (QChar::isLetter(c) || (current == Word && QChar::isMark(c))) {
            if (current != Word)
                out.push_back(Token{});
            out.back().word += text.mid(i, width);
            current = Word;
        } else {
            current = None;
        }
        i += width;
    }
    for (Token& t : out)
        if (t.digits == 0)
            t.word = t.word.toCaseFolded();
    return out;
}

DayParts split(const QString& text, const QLocale& reading) {
    DayParts parts;
    std::vector<const Token*> numbers;
    std::vector<int> months; // of the words that name one
    int words = 0;
    const std::vector<Token> all = tokens(text);
    for (const Token& t : all) {
        if (t.digits > 0) {
            numbers.push_back(&t);
            continue;
        }
        ++words;
        if (const int m = monthOfName(t.word, reading); m != 0)
            months.push_back(m);
    }
    const auto small = [](const Token* t) { return t->digits <= 2; };
    const auto year = [](const Token* t) { return t->digits == 4; };
    if (numbers.size() == 3 && months.empty()) {
        if (year(numbers[0]) && small(numbers[1]) && small(numbers[2])) {
            parts.form = DayParts::YearFirst;
            parts.date = QDate(numbers[0]->value, numbers[1]->value, numbers[2]->value);
        } else if (small(numbers[0]) && small(numbers[1]) && year(numbers[2])) {
            parts.form = DayParts::Numbers;
            parts.first = numbers[0]->value;
            parts.second = numbers[1]->value;
            parts.year = numbers[2]->value;
        }
    } else if (numbers.size() == 2 && words == 1 && months.size() == 1 && months[0] > 0) {
        const Token* y = year(numbers[0]) ? numbers[0] : numbers[1];
        const Token* d = y == numbers[0] ? numbers[1] : numbers[0];
        if (year(y) && small(d)) {
            parts.form = DayParts::MonthName;
            parts.date = QDate(y->value, months[0], d->value);
        }
    }
    return parts;
}

QString longDate(const QDate& day) {
    return QLocale::c().toString(day, QStringLiteral("d MMMM yyyy"));
}
QString sqlDate(const QDate& day) {
    return KorvelSql::DateToSqlString(day);
}

// Where a format (as DayFormat gives it) first has the day, month and year, outside quoted text;
// -1 for a part it does not have.
struct FormatParts {
    qsizetype day = -1, month = -1, year = -1;
    bool monthName = false;
};

FormatParts partsOfFormat(const QString& format) {
    FormatParts p;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('d') && p.day < 0)
            p.day = i;
        else if (c == QLatin1Char('M') && p.month < 0)
            p.month = i;
        else if (c == QLatin1Char('y') && p.year < 0)
            p.year = i;
    }
    p.monthName = format.contains(QLatin1String("MMM"));
    return p;
}

// How a format writes a day, as the DayParts of the texts it writes; Unreadable when it lacks a
// part or puts the year between day and month.
DayParts::Form shapeOfFormat(const QString& format) {
    const FormatParts p = partsOfFormat(format);
    if (p.day < 0 || p.month < 0 || p.year < 0)
        return DayParts::Unreadable;
    if (p.monthName)
        return DayParts::MonthName;
    if (p.year < std::min(p.day, p.month))
        return DayParts::YearFirst;
    if (p.year > std::max(p.day, p.month))
        return DayParts::Numbers;
    return DayParts::Unreadable;
}

QString orderName(DayOrder order) {
    return order == DayOrder::MonthDay ? QStringLiteral("month/day/year") : QStringLiteral("day/month/year");
}

DayOrder otherOrder(DayOrder order) {
    return order == DayOrder::MonthDay ? DayOrder::DayMonth : DayOrder::MonthDay;
}

QString notADate(const QString& text, const QLocale& reading) {
    QStringList examples{DayText(QDate(2021, 4, 3), reading), QStringLiteral("2021/04/03"),
                         QStringLiteral("3 Apr 2021")};
    examples.removeDuplicates();
    return QStringLiteral("the day \"%1\" is not a date in a form that the conversion writes: a four-digit "
                          "year, and the month as a number or by name (for example %2).")
        .arg(Texts::ShownField(text), examples.join(QStringLiteral(", ")));
}

// The first day of the file that does not fit an order, and why.
struct Misfit {
    enum Kind { None, NotADate, OutsideSpan, BeforePrevious } kind = None;
    int line = 0;
    QString text;
    QDate day;
    int previousLine = 0;
    QDate previous;

    // "is 6 January 2022, outside the file's span ..."
    QString reason(const QDate& first, const QDate& last) const {
        switch (kind) {
        case NotADate:
            return QStringLiteral("is not a date");
        case OutsideSpan:
            return QStringLiteral("is %1, outside the file's span %2 to %3 (line 2)")
                .arg(longDate(day), sqlDate(first), sqlDate(last));
        case BeforePrevious:
            return QStringLiteral("is %1, before the day of line %2 (%3)")
                .arg(longDate(day))
                .arg(previousLine)
                .arg(longDate(previous));
        default:
            return QString();
        }
    }
};

} // namespace

QString DayFormat(const QLocale& locale) {
    QString format = LocaleFormats::ShortDateFormat(locale);
    format.remove(QLatin1Char(','));
    return format;
}

QString DayText(const QDate& day, const QLocale& locale) {
    return locale.toString(day, DayFormat(locale));
}

DayOrder OwnDayOrder(const QLocale& locale) {
    return DayOrderOfFormat(DayFormat(locale));
}

DayOrder DayOrderOfFormat(const QString& format) {
    if (shapeOfFormat(format) != DayParts::Numbers)
        return DayOrder::Unknown;
    const FormatParts p = partsOfFormat(format);
    return p.day < p.month ? DayOrder::DayMonth : DayOrder::MonthDay;
}

QDate ReadDay(const QString& text) {
    return ImportDayColumn().read(text);
}

ImportDayColumn::ImportDayColumn(const QLocale& reading)
    : m_reading(reading), m_order(OwnDayOrder(reading)) {}

bool ImportDayColumn::useNamedForm(const QString& format, QString* why) {
    const DayParts::Form shape = shapeOfFormat(format);
    if (shape == DayParts::Unreadable) {
        if (why)
            *why = QStringLiteral("the day form \"%1\" does not say where the day, the month and the year "
                                  "stand.")
                       .arg(Texts::ShownField(format));
        return false;
    }
    m_namedForm = format;
    m_namedShape = shape;
    m_order = DayOrderOfFormat(format);
    m_refusedLine = 0;
    m_refusal.clear();
    return true;
}

void ImportDayColumn::decide(const std::vector<DayLine>& days, const QDate& first, const QDate& last) {
    m_refusedLine = 0;
    m_refusal.clear();
    std::vector<DayParts> parts;
    parts.reserve(days.size());
    const DayLine* inDoubt = nullptr; // the first day that the two orders read differently
    for (const DayLine& d : days) {
        parts.push_back(split(d.text, m_reading));
        const DayParts& p = parts.back();
        if (!inDoubt && p.isNumbers() && p.as(DayOrder::DayMonth) != p.as(DayOrder::MonthDay))
            inDoubt = &d;
    }
    const DayOrder own = OwnDayOrder(m_reading);
    if (!inDoubt) {
        m_order = own == DayOrder::Unknown ? DayOrder::DayMonth : own;
        return;
    }

    const auto misfit = [&](DayOrder order) {
        QDate previous;
        int previousLine = 0;
        for (size_t i = 0; i < days.size(); ++i) {
            if (!parts[i].isNumbers())
                continue;
            const QDate day = parts[i].as(order);
            Misfit m{Misfit::None, days[i].line, days[i].text, day, previousLine, previous};
            if (!day.isValid())
                m.kind = Misfit::NotADate;
            else if (day < first || day > last)
                m.kind = Misfit::OutsideSpan;
            else if (previous.isValid() && day < previous)
                m.kind = Misfit::BeforePrevious;
            if (m.kind != Misfit::None)
                return m;
            previous = day;
            previousLine = days[i].line;
        }
        return Misfit{};
    };
    const auto endsAtTheSpan = [&](DayOrder order) {
        return parts.front().as(order) == first && parts.back().as(order) == last;
    };
    const Misfit dayMonth = misfit(DayOrder::DayMonth);
    const Misfit monthDay = misfit(DayOrder::MonthDay);
    const bool dayMonthFits = dayMonth.kind == Misfit::None;
    const bool monthDayFits = monthDay.kind == Misfit::None;
    if (dayMonthFits != monthDayFits) {
        m_order = dayMonthFits ? DayOrder::DayMonth : DayOrder::MonthDay;
        return;
    }
    if (dayMonthFits && endsAtTheSpan(DayOrder::DayMonth) != endsAtTheSpan(DayOrder::MonthDay)) {
        m_order = endsAtTheSpan(DayOrder::DayMonth) ? DayOrder::DayMonth : DayOrder::MonthDay;
        return;
    }

    m_order = DayOrder::Unknown;
    if (dayMonthFits) {
        const DayParts p = split(inDoubt->text, m_reading);
        m_refusedLine = inDoubt->line;
        m_refusal = QStringLiteral("the day \"%1\" can be %2 (day/month/year) or %3 (month/day/year), and "
                                   "neither the file's span (%4 to %5, line 2) nor its other days show which "
                                   "order its days are written in.")
                        .arg(Texts::ShownField(inDoubt->text), longDate(p.as(DayOrder::DayMonth)),
                             longDate(p.as(DayOrder::MonthDay)), sqlDate(first), sqlDate(last));
        return;
    }
    const DayOrder tried = own == DayOrder::Unknown ? DayOrder::DayMonth : own;
    const Misfit& shown = tried == DayOrder::DayMonth ? dayMonth : monthDay;
    const Misfit& other = tried == DayOrder::DayMonth ? monthDay : dayMonth;
    m_refusedLine = shown.line;
    m_refusal = QStringLiteral("the file's days fit neither the order day/month/year nor month/day/year. "
                               "Read %1, the day \"%2\" %3; read %4, the day \"%5\" of line %6 %7.")
                    .arg(orderName(tried), Texts::ShownField(shown.text), shown.reason(first, last),
                         orderName(otherOrder(tried)), Texts::ShownField(other.text),
                         QString::number(other.line), other.reason(first, last));
}

QDate ImportDayColumn::read(const QString& text, QString* why) const {
    const DayParts parts = split(text, m_reading);
    if (hasNamedForm()) {
        const QDate day = parts.form == m_namedShape ? parts.as(m_order) : QDate();
        if (!day.isValid() && why)
            *why = QStringLiteral("the day \"%1\" is not a date in the file's day form \"%2\" (line 2).")
                       .arg(Texts::ShownField(text), Texts::ShownField(m_namedForm));
        return day;
    }
    QDate day;
    if (parts.isNumbers()) {
        if (m_order != DayOrder::Unknown) {
            day = parts.as(m_order);
            if (!day.isValid() && why)
                *why = QStringLiteral("the day \"%1\" is not a date when read %2.")
                           .arg(Texts::ShownField(text), orderName(m_order));
            return day;
        }
        day = parts.as(DayOrder::DayMonth);
        const QDate monthDay = parts.as(DayOrder::MonthDay);
        if (day == monthDay) { // the same day either way, or no day either way
            if (!day.isValid() && why)
                *why = notADate(text, m_reading);
            return day;
        }
        if (why)
            *why = !m_refusal.isEmpty()
                       ? m_refusal
                       : QStringLiteral("the day \"%1\" has day and month as numbers, and this computer's "
                                        "short date (%2) does not tell which of them comes first.")
                             .arg(Texts::ShownField(text), DayFormat(m_reading));
        return {};
    }
    day = parts.date;
    if (!day.isValid() && why)
        *why = notADate(text, m_reading);
    return day;
}

} // namespace ImportFile
