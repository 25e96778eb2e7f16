#include "Texts.h"

#include <QLocale>

namespace Texts {

QStringList SplitNonEmpty(const QString& text, QChar separator) { return text.split(separator, Qt::SkipEmptyParts); }

QStringList SplitZeroFilled(const QString& text, QChar separator) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, start)) {
        const QString piece = text.mid(start, at - start);
        pieces << (piece.isEmpty() ? QStringLiteral("0") : piece);
        start = at + 1;
    }
    if (start < text.size())
        pieces << text.mid(start);
    return pieces;
}

double TextToFloat(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = QLocale().toDouble(t, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("\"%1\" is not a valid floating point value").arg(text).toStdString());
    return value;
}

bool TextToBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    double number = QLocale::c().toDouble(t, &ok);
    if (!ok)
        number = QLocale().toDouble(t, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("\"%1\" is not a valid boolean value").arg(text).toStdString());
    return number != 0.0;
}

}  // namespace Texts
