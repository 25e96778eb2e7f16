#include "framework/TKorvelStatement.h"

#include "framework/KorvelSqlText.h"

namespace KorvelSql {

QString DateToSqlString(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate DateFromSqlString(const QString& text) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    return date.isValid() && DateToSqlString(date) == text ? date : QDate();
}

QVariant SqlNumber(const QString& text) {
    // Lets QVariant::toDouble() and toString() read the number too.
    static const bool registered = [] {
        QMetaType::registerConverter<TSqlNumber, double>(
            [](const TSqlNumber& n) { return n.text.toDouble(); });
        QMetaType::registerConverter<TSqlNumber, QString>([](const TSqlNumber& n) { return n.text; });
        return true;
    }();
    Q_UNUSED(registered);
    return QVariant::fromValue(TSqlNumber{text});
}

QString SqlLiteral(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return QLatin1Char('\'') + DateToSqlString(value.toDate()) + QLatin1Char('\'');
    default:
        break;
    }
    if (value.typeId() == qMetaTypeId<TSqlNumber>())
        return value.value<TSqlNumber>().text;
    return QLatin1Char('\'') + SqlValue(value.toString()) + QLatin1Char('\'');
}

} // namespace KorvelSql

QString TKorvelStatement::literal() const {
    QString out;
    out.reserve(sql.size() + 16 * params.size());
    qsizetype next = 0;
    QChar quote; // the quote of the quoted text being passed over; null outside quotes
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar(); // a doubled quote closes and opens again: the same result
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?') && next < params.size()) {
            out += KorvelSql::SqlLiteral(params[next++]);
            continue;
        }
        out += c;
    }
    return out;
}
