#include "solar/SolarFigures.h"

#include "core/Texts.h"
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelODBConnect.h"

#include <QLocale>

namespace SolarFigures {

QString Text(double value, const QString& pattern) {
    return FormatFloat(value, pattern);
}

double AsShown(double value, const QString& pattern) {
    // The same rounding as the text, read back without the locale's separators.
    QString plain = FormatFloat(value, pattern, QLocale::c());
    plain.remove(QLatin1Char(','));
    return plain.toDouble();
}

namespace {
QString plain(double value, int digits) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}
} // namespace

QString PlainText(float value) {
    return plain(double(value), 7);
}
QString PlainText(double value) {
    return plain(value, 15);
}

std::optional<double> ValueOfText(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0.0;
    const std::optional<QString> plainNumber = KorvelSql::NormaliseNumber(text);
    if (!plainNumber)
        return std::nullopt;
    bool ok = false;
    const double value = plainNumber->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

TResult NotANumber(const QString& fieldCaption, const QString& text) {
    return TResult::Refused(QStringLiteral("Sorry, the value for [ %1 ] must be a number: \"%2\"")
                                .arg(fieldCaption, Texts::ShownField(text)),
                            QStringLiteral("Invalid number in Field."));
}

Figure MakeFigure(double value, const QString& pattern, FigureColour colour) {
    return Figure{Text(value, pattern), AsShown(value, pattern), colour};
}

} // namespace SolarFigures
