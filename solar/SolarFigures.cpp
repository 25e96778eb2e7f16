#include "SolarFigures.h"

#include "TKorvelODBConnect.h"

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

Figure MakeFigure(double value, const QString& pattern, FigureColour colour) {
    return Figure{Text(value, pattern), AsShown(value, pattern), colour};
}

} // namespace SolarFigures
