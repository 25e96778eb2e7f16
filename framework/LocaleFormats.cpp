#include "framework/LocaleFormats.h"

#include "framework/TKorvelStatement.h"

#include <QLocale>

namespace LocaleFormats {

QString WidenYear(const QString& format) {
    QString out;
    out.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (!quoted && c == QLatin1Char('y')) {
            qsizetype run = 0;
            while (i + run < format.size() && format.at(i + run) == QLatin1Char('y'))
                ++run;
            out += run == 2 ? QStringLiteral("yyyy") : QString(run, QLatin1Char('y'));
            i += run;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString ShortDateFormat() {
    return ShortDateFormat(QLocale::system());
}

QString ShortDateFormat(const QLocale& locale) {
    return WidenYear(locale.dateFormat(QLocale::ShortFormat));
}

QString DateTimeFormat() {
    return WidenYear(QLocale::system().dateTimeFormat(QLocale::ShortFormat));
}

QString FormatShortDate(const QDate& date) {
    return QLocale::system().toString(date, ShortDateFormat());
}

QString FormatDateTime(const QDateTime& dateTime) {
    return QLocale::system().toString(dateTime, DateTimeFormat());
}

QDate ParseShortDate(const QString& text) {
    const QDate date = QLocale::system().toDate(text, ShortDateFormat());
    if (date.isValid())
        return date;
    return KorvelSql::DateFromSqlString(text);
}

} // namespace LocaleFormats
