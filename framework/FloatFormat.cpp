#include "framework/TKorvelODBConnect.h"

#include <QLocale>

#include <cmath>

namespace {
bool isPlaceholder(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}
} // namespace

QString FormatFloat(double value, const QString& pattern) {
    return FormatFloat(value, pattern, QLocale());
}

QString FormatFloat(double value, const QString& pattern, const QLocale& locale) {
    // Split the pattern into literal prefix, number part and literal suffix.
    int first = -1, last = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (isPlaceholder(c) || c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pattern;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString number = pattern.mid(first, last - first + 1);

    const int dot = number.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? number : number.left(dot);
    const QString fracPart = dot < 0 ? QString() : number.mid(dot + 1);
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minIntDigits = int(intPart.count(QLatin1Char('0')));
    int maxDecimals = 0, minDecimals = 0;
    for (int i = 0; i < fracPart.size(); ++i) {
        if (isPlaceholder(fracPart[i])) {
            ++maxDecimals;
            if (fracPart[i] == QLatin1Char('0'))
                minDecimals = maxDecimals;
        }
    }

    // Round half away from zero. The tiny relative nudge keeps values such as 2.675, which the
    // binary double holds as 2.67499999..., rounding the way their decimal text reads.
    const double scale = std::pow(10.0, maxDecimals);
    double scaled = std::fabs(value) * scale;
    scaled = std::floor(scaled * (1.0 + 1e-13) + 0.5);
    const bool negative = value < 0 && scaled != 0.0;

    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= maxDecimals)
        digits.prepend(QLatin1Char('0'));
    QString intDigits = digits.left(digits.size() - maxDecimals);
    QString fracDigits = digits.right(maxDecimals);
    while (fracDigits.size() > minDecimals && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // Leading zeros of the integer part beyond what the pattern asks for are dropped.
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0')) && intDigits.size() > minIntDigits)
        intDigits.remove(0, 1);
    if (intDigits == QLatin1String("0") && minIntDigits == 0)
        intDigits.clear();
    while (intDigits.size() < minIntDigits)
        intDigits.prepend(QLatin1Char('0'));

    if (grouping && intDigits.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const int n = int(intDigits.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += sep;
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }

    QString out = intDigits;
    if (!fracDigits.isEmpty())
        out += locale.decimalPoint() + fracDigits;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

QString FormatDatePattern(const QDate& date, const QString& pattern) {
    if (!date.isValid())
        return QString();
    // The locale's date separator: the first character of its short date form that is no letter.
    QString separator = QStringLiteral("/");
    const QString shortForm = QLocale().dateFormat(QLocale::ShortFormat);
    for (QChar c : shortForm) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    QString qtPattern = pattern;
    qtPattern.replace(QLatin1Char('/'), QStringLiteral("'") + separator + QStringLiteral("'"));
    return date.toString(qtPattern);
}
