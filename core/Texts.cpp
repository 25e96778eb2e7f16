#include "core/Texts.h"

#include <QLocale>

#include <algorithm>

namespace Texts {

namespace {

constexpr qsizetype kEllipsisLength = 3;

void AppendVisible(QString& out, char32_t c) {
    switch (c) {
    case U'\t':
        out += QStringLiteral("\\t");
        return;
    case U'\n':
        out += QStringLiteral("\\n");
        return;
    case U'\r':
        out += QStringLiteral("\\r");
        return;
    case U'\0':
        out += QStringLiteral("\\0");
        return;
    default:
        break;
    }
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
        out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else
        out += QString::fromUcs4(&c, 1);
}

QString Cut(QString shown, qsizetype limit) {
    if (shown.size() > limit)
        shown = shown.left(std::max<qsizetype>(0, limit - kEllipsisLength)) + QStringLiteral("...");
    return shown;
}

} // namespace

QString ShownField(QStringView text, qsizetype limit) {
    QString shown;
    for (char32_t c : text.left(2 * limit + 2).toUcs4()) { // enough for the cut, not the whole line
        if (shown.size() > limit)
            break;
        AppendVisible(shown, c);
    }
    return Cut(shown, limit);
}

QString ShownText(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\t')
            continue;
        const QStringView piece = text.mid(start, i - start);
        // Every character shows as at most four ("\x1b"): nothing is cut.
        shown += ShownField(piece, 4 * piece.size() + 4);
        if (i < text.size())
            shown += text[i];
        start = i + 1;
    }
    return shown;
}

QString ShownField(std::string_view bytes, qsizetype limit) {
    QString shown;
    for (size_t at = 0; at < bytes.size() && shown.size() <= limit;) {
        // One UTF-8 sequence if it is a valid one, else the single byte shown by its value.
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xe  ? 3
                              : (lead >> 3) == 0x1e ? 4
                                                    : 0;
        if (length > 0 && at + length <= bytes.size()) {
            const QString decoded = QString::fromUtf8(bytes.data() + at, qsizetype(length));
            if (!decoded.contains(QChar::ReplacementCharacter)) {
                for (char32_t c : decoded.toUcs4())
                    AppendVisible(shown, c);
                at += length;
                continue;
            }
        }
        shown += QStringLiteral("\\x%1").arg(uint(lead), 2, 16, QLatin1Char('0'));
        ++at;
    }
    return Cut(shown, limit);
}

QStringList SplitNonEmpty(const QString& text, QChar separator) {
    return text.split(separator, Qt::SkipEmptyParts);
}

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
        throw ConversionError(
            QStringLiteral("\"%1\" is not a valid floating point value").arg(text).toStdString());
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

} // namespace Texts
