#include "framework/KorvelSqlText.h"

#include "framework/LocaleFormats.h"

#include "framework/TKorvelODBConnect.h" // FormatFloat

#include <QLocale>
#include <QRegularExpression>

ColumnKind KindOfDataType(int dataType) {
    switch (dataType) {
    case 1:  // char
    case 12: // varchar
    case 24:
    case -1: // long varchar: what the SQLite driver reports for TEXT columns
    case -4:
    case -8:  // wide char
    case -9:  // wide varchar
    case -10: // wide long varchar
        return ColumnKind::Text;
    case 6: // float
    case 7: // real
    case 8: // double: what the SQLite driver reports for FLOAT, REAL and NUMERIC columns
        return ColumnKind::Float;
    case 2:  // numeric
    case 3:  // decimal
    case 4:  // integer
    case 5:  // small integer
    case -5: // big integer
        return ColumnKind::Number;
    case 9:  // date
    case 11: // timestamp
    case 91: // date (ODBC 3)
    case 93: // timestamp (ODBC 3)
        return ColumnKind::Date;
    case -6:
        return ColumnKind::Flag;
    case -7:
        return ColumnKind::Bit;
    default:
        return ColumnKind::Other;
    }
}

bool IsNumericKind(ColumnKind kind) {
    return kind == ColumnKind::Float || kind == ColumnKind::Number;
}

namespace KorvelSql {

QString SqlValue(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString RemoveChar(const QString& text, QChar character) {
    QString out = text;
    out.remove(character);
    return out;
}

QStringList split(const QString& text, const QString& separator) {
    if (separator.isEmpty())
        return text.isEmpty() ? QStringList() : QStringList{text};
    return text.split(separator, Qt::SkipEmptyParts);
}

QString PrettyText(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i == 0 || out.at(i - 1) == QLatin1Char(' '))
            out[i] = out.at(i).toUpper();
    }
    return out;
}

namespace {
bool toStrictInt(const QString& s, int& out) {
    if (s.isEmpty())
        return false;
    bool ok = false;
    out = s.toInt(&ok);
    return ok;
}
} // namespace

ParsedDate ParseDateText(const QString& text, bool yearZeroMeansToday) {
    ParsedDate result;
    QChar sep;
    for (QChar c : {QLatin1Char('/'), QLatin1Char('.'), QLatin1Char('-'), QLatin1Char(' ')}) {
        if (text.contains(c))
            sep = c;
    }
    if (sep.isNull())
        return result;

    QString s = text;
    if (s.startsWith(QLatin1Char('\'')))
        s = s.mid(1, s.size() - 2);

    QString yearText = s.left(4);
    if (yearText.contains(sep))
        yearText.chop(1);
    QString rest = s.mid(yearText.size());
    if (rest.startsWith(sep))
        rest.remove(0, 1);
    const qsizetype monthEnd = rest.indexOf(sep);
    if (monthEnd < 0)
        return result;
    const QString monthText = rest.left(monthEnd);
    rest = rest.mid(monthEnd);
    if (rest.startsWith(sep))
        rest.remove(0, 1);

    int year = 0, month = 0, day = 0;
    if (!toStrictInt(yearText, year) || !toStrictInt(monthText, month) || !toStrictInt(rest, day))
        return result;
    if (year == 0 && yearZeroMeansToday) {
        result.date = QDate::currentDate();
        result.hasDate = false;
        result.ok = true;
        return result;
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year <= 0)
        return result;
    result.date = date;
    result.hasDate = true;
    result.ok = true;
    return result;
}

namespace {
// A plain number: optional sign, "." as the decimal point, optional exponent; no grouping.
const QRegularExpression& plainNumber() {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number;
}
} // namespace

std::optional<QString> NormaliseNumber(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (decimal != QLatin1String(".") && t.contains(decimal)) {
        // Written in the locale's own form (de_DE "1.234,50").
        if (!group.isEmpty())
            t.remove(group);
        t.replace(decimal, QStringLiteral("."));
    } else {
        t.remove(QLatin1Char(','));
        if (!group.isEmpty() && group != QLatin1String(".") && group != QLatin1String(","))
            t.remove(group);
    }
    if (!plainNumber().match(t).hasMatch())
        return std::nullopt;
    return t;
}

namespace {
bool isTrueText(const QString& v) {
    return v == QLatin1String("True");
}

bool isTruthText(const QString& v) {
    return v == QLatin1String("True") || v == QLatin1String("False");
}

// A plain number text as bound: whole numbers as integers, others as the number as written.
QVariant numberValue(const QString& normalised) {
    bool ok = false;
    const qlonglong i = normalised.toLongLong(&ok);
    return ok ? QVariant(i) : SqlNumber(normalised);
}

QString nonNullText(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

QVariant BoundValueByDataType(const QString& value, int dataType, bool* ok) {
    bool good = true;
    QVariant out;
    const ColumnKind kind = KindOfDataType(dataType);
    switch (kind) {
    case ColumnKind::Text:
        out = nonNullText(value);
        break;
    case ColumnKind::Float:
        if (value.trimmed().isEmpty()) {
            out = SqlNumber(QString()); // no value: NULL rather than a broken statement
        } else if (const auto n = NormaliseNumber(value)) {
            out = SqlNumber(*n);
        } else {
            good = false;
            out = SqlNumber(RemoveChar(value, QLatin1Char(',')));
        }
        break;
    case ColumnKind::Number:
    case ColumnKind::Bit:
        if (value.trimmed().isEmpty()) {
            out = SqlNumber(QString());
        } else if (isTruthText(value)) {
            out = QVariant(isTrueText(value));
        } else if (const auto n = NormaliseNumber(value)) {
            out = numberValue(*n);
        } else if (kind == ColumnKind::Bit) {
            out = nonNullText(value);
        } else {
            good = false;
            out = SqlNumber(value);
        }
        break;
    case ColumnKind::Date:
        if (value.isEmpty()) {
            out = QStringLiteral("0000/00/00");
        } else {
            const ParsedDate d = ParseDateText(value, false);
            good = d.ok;
            out = d.ok ? DateToSqlString(d.date) : nonNullText(value);
        }
        break;
    case ColumnKind::Flag:
        out = QVariant(qlonglong(isTrueText(value) ? 1 : 0));
        break;
    case ColumnKind::Other:
        out = BoundValueOfLiteral(value);
        break;
    }
    if (ok)
        *ok = good;
    return out;
}

QString FieldValueByDataType(const QString& value, int dataType, bool* ok) {
    return SqlLiteral(BoundValueByDataType(value, dataType, ok));
}

QVariant BoundValueOfLiteral(const QString& literal) {
    const QString t = literal.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''))) {
        QString inner = t.mid(1, t.size() - 2);
        inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        return inner;
    }
    if (isTruthText(t))
        return QVariant(isTrueText(t));
    if (plainNumber().match(t).hasMatch())
        return numberValue(t);
    return t;
}

QString FormatValue(const QString& value, int dataType, const QString& floatFormat) {
    switch (KindOfDataType(dataType)) {
    case ColumnKind::Float: {
        bool ok = false;
        double d = value.trimmed().toDouble(&ok);
        if (!ok) {
            const auto n = NormaliseNumber(value);
            if (!n)
                return value;
            d = n->toDouble();
        }
        // Figures are shown at single precision, as they always were.
        const float single = static_cast<float>(d);
        return FormatFloat(static_cast<double>(single), floatFormat);
    }
    case ColumnKind::Flag:
        return QString();
    default:
        return value;
    }
}

QString InjectSqlValues(const QString& sql, const QString& column, bool insert, const QString& value) {
    if (insert) {
        const qsizetype v = sql.indexOf(QLatin1String("VALUES"));
        if (v < 0)
            return sql;
        const QString head = sql.left(v);
        const QString tail = sql.mid(v);
        const qsizetype hp = head.indexOf(QLatin1Char('('));
        const qsizetype tp = tail.indexOf(QLatin1Char('('));
        if (hp < 0 || tp < 0)
            return sql;
        return head.left(hp + 1) + column + QStringLiteral(",") + head.mid(hp + 1) + tail.left(tp + 1) +
               value + QStringLiteral(",") + tail.mid(tp + 1);
    }
    const qsizetype s = sql.indexOf(QLatin1String("SET"));
    if (s < 0)
        return sql;
    return sql.left(s + 4) + column + QStringLiteral("=") + value + QStringLiteral(",") + sql.mid(s + 3);
}

DecimalCheck CheckDecimalText(const QString& text) {
    DecimalCheck result;
    if (text.isEmpty())
        return result;
    // The figures this program shows carry the locale's grouping (and decimal) separator; they
    // are part of a valid number as the program itself wrote it.
    const QLocale locale;
    const QString allowedExtra = locale.groupSeparator() + locale.decimalPoint();
    for (QChar c : text) {
        if (!QStringLiteral("0123456789.-").contains(c) && !allowedExtra.contains(c)) {
            result.valid = false;
            return result;
        }
    }
    const qsizetype minus = text.indexOf(QLatin1Char('-'));
    if (minus > 0) {
        result.valid = false;
        result.misplacedMinus = true;
    }
    return result;
}

bool DecimalKeyAccepted(QChar c, const QString& text, int caret) {
    if (c == QChar(8))
        return true;
    if (!QStringLiteral("0123456789-.").contains(c))
        return false;
    if (c == QLatin1Char('-'))
        return !text.contains(QLatin1Char('-')) && caret == 0;
    if (c == QLatin1Char('.'))
        return !text.contains(QLatin1Char('.'));
    return true;
}

QString ShortDateFormat() {
    return LocaleFormats::ShortDateFormat();
}

QString ShortDateText(const QDate& date) {
    return LocaleFormats::FormatShortDate(date);
}

QRect HintMemoGeometry(int textWidth, int textHeight, const QRect& control, const QSize& parentSize) {
    const int h = textHeight > 0 ? textHeight : 1;
    int height = 0;
    int width = 0;
    if (textWidth <= 250) {
        height = h + 13;
        width = textWidth + 30;
    } else {
        height = textWidth / h + 13;
        width = textWidth / 2;
    }
    int top = control.y() + control.height();
    int left = control.x() + 10;
    if (top + height > parentSize.height())
        top = control.y() - height;
    if (left + width > parentSize.width())
        left = control.x() - width + 20;
    if (left < 0)
        left = 25;
    return QRect(left, top, width, height);
}

namespace {
void keepInsideWorkArea(int& x, int width, const QRect& workArea) {
    const int right = workArea.x() + workArea.width();
    while (x + width >= right - 50)
        x -= 10;
    while (x < workArea.x() + 50)
        x += 10;
}
} // namespace

QRect HintPanelGeometry(const QRect& anchor, int textWidth, int textHeight, cbHint position,
                        const QRect& workArea) {
    int x = anchor.x() + 10;
    int width = textWidth + 25;
    int height = textHeight + 10;
    if (width >= 0.3 * workArea.width()) {
        width = static_cast<int>(width * 0.3);
        height = height * 3;
    }
    const int top = position == cbHint::cTop ? anchor.y() - height - 2 : anchor.y() + anchor.height() + 2;
    keepInsideWorkArea(x, width, workArea);
    return QRect(x, top, width, height);
}

int HintPanelFollowLeft(const QRect& anchor, int panelWidth, const QRect& workArea) {
    int x = anchor.x() + 10;
    int width = panelWidth;
    if (width >= 0.3 * workArea.width())
        width = static_cast<int>(width * 0.3);
    keepInsideWorkArea(x, width, workArea);
    return x;
}

} // namespace KorvelSql
