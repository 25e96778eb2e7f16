#include "plans/PlanJson.h"

#include <QRegularExpression>

namespace PlanJson {

namespace {
QString quoted(const QString& text) {
    return QLatin1Char('"') + (text.size() > 60 ? text.left(57) + QStringLiteral("...") : text) +
           QLatin1Char('"');
}

QJsonValue field(const QJsonObject& parent, const QString& key) {
    return parent.value(key);
}

void wrongKind(const QString& path, const QJsonValue& v, const QString& wanted) {
    Fail(path, QStringLiteral("is %1, not %2").arg(KindOf(v), wanted));
}
} // namespace

QString Join(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString At(const QString& path, int index) {
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

void Fail(const QString& path, const QString& what) {
    throw TPlanFieldError{path, what};
}

QString KindOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("empty");
    }
}

bool IsAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<QJsonObject> Object(const QJsonObject& parent, const QString& path, const QString& key,
                                  bool required) {
    const QJsonValue v = field(parent, key);
    const QString p = Join(path, key);
    if (IsAbsent(v)) {
        if (required)
            Fail(p, QStringLiteral("is missing"));
        return std::nullopt;
    }
    if (!v.isObject())
        wrongKind(p, v, QStringLiteral("an object"));
    return v.toObject();
}

std::optional<QJsonArray> Array(const QJsonObject& parent, const QString& path, const QString& key,
                                bool required) {
    const QJsonValue v = field(parent, key);
    const QString p = Join(path, key);
    if (IsAbsent(v)) {
        if (required)
            Fail(p, QStringLiteral("is missing"));
        return std::nullopt;
    }
    if (!v.isArray())
        wrongKind(p, v, QStringLiteral("a list"));
    return v.toArray();
}

std::optional<QString> Text(const QJsonObject& parent, const QString& path, const QString& key,
                            bool required) {
    const QJsonValue v = field(parent, key);
    const QString p = Join(path, key);
    if (IsAbsent(v)) {
        if (required)
            Fail(p, QStringLiteral("is missing"));
        return std::nullopt;
    }
    if (!v.isString())
        wrongKind(p, v, QStringLiteral("a text"));
    return v.toString();
}

QString Choice(const QJsonObject& parent, const QString& path, const QString& key, const QStringList& allowed,
               bool required, const QString& fallback) {
    const std::optional<QString> t = Text(parent, path, key, required);
    if (!t)
        return fallback;
    if (!allowed.contains(*t))
        Fail(Join(path, key),
             QStringLiteral("%1 is not one of %2").arg(quoted(*t), allowed.join(QStringLiteral(", "))));
    return *t;
}

std::optional<double> Amount(const QJsonObject& parent, const QString& path, const QString& key,
                             bool required) {
    const std::optional<QString> t = Text(parent, path, key, required);
    if (!t)
        return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString s = t->trimmed();
    if (!decimal.match(s).hasMatch())
        Fail(Join(path, key), QStringLiteral("%1 is not an amount (digits with a \".\")").arg(quoted(*t)));
    return s.toDouble();
}

std::optional<double> Number(const QJsonObject& parent, const QString& path, const QString& key) {
    const QJsonValue v = field(parent, key);
    if (IsAbsent(v))
        return std::nullopt;
    if (!v.isDouble())
        wrongKind(Join(path, key), v, QStringLiteral("a number"));
    return v.toDouble();
}

QDate Date(const QJsonObject& parent, const QString& path, const QString& key) {
    const std::optional<QString> t = Text(parent, path, key, false);
    if (!t)
        return QDate();
    const QDate d = QDate::fromString(t->left(10), Qt::ISODate);
    if (!d.isValid())
        Fail(Join(path, key), QStringLiteral("%1 is not a date (YYYY-MM-DD)").arg(quoted(*t)));
    return d;
}

void MonthDay(const QJsonObject& parent, const QString& path, const QString& key, int& month, int& day) {
    const QString t = *Text(parent, path, key, true);
    static const QRegularExpression mmdd(QStringLiteral("^(\\d\\d)-(\\d\\d)$"));
    const QRegularExpressionMatch m = mmdd.match(t);
    const int mo = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int d = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (!QDate(2024, mo, d).isValid())
        Fail(Join(path, key), QStringLiteral("%1 is not a month and day (mm-dd)").arg(quoted(t)));
    month = mo;
    day = d;
}

std::optional<int> TimeOfDay(const QJsonObject& parent, const QString& path, const QString& key,
                             bool allowEndOfDay) {
    const std::optional<QString> t = Text(parent, path, key, false);
    if (!t)
        return std::nullopt;
    static const QRegularExpression hhmm(QStringLiteral("^(\\d{1,2}):(\\d\\d)(:(\\d\\d)(\\.\\d+)?)?$"));
    const QRegularExpressionMatch m = hhmm.match(t->trimmed());
    const QString p = Join(path, key);
    if (!m.hasMatch()) {
        static const QRegularExpression offset(
            QStringLiteral("^\\d{1,2}:\\d\\d(:\\d\\d(\\.\\d+)?)?(Z|[+-]\\d\\d:?\\d\\d)$"));
        if (offset.match(t->trimmed()).hasMatch())
            Fail(p, QStringLiteral("%1 carries a UTC offset; the program reads times in the plan's time zone "
                                   "(timeZone LOCAL or AEST) only")
                        .arg(quoted(*t)));
        Fail(p, QStringLiteral("%1 is not a time of day (HH:MM)").arg(quoted(*t)));
    }
    const int h = m.captured(1).toInt();
    const int mi = m.captured(2).toInt();
    const int s = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    if (allowEndOfDay && h == 24 && mi == 0 && s == 0)
        return 1440;
    if (h > 23 || mi > 59 || s > 59)
        Fail(p, QStringLiteral("%1 is not a time of day (HH:MM)").arg(quoted(*t)));
    return h * 60 + mi;
}

QJsonObject ObjectAt(const QJsonArray& list, const QString& path, int index) {
    const QJsonValue v = list.at(index);
    if (!v.isObject())
        wrongKind(At(path, index), v, QStringLiteral("an object"));
    return v.toObject();
}

} // namespace PlanJson
