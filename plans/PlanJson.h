#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Reading the fields of a plan document with the JSON path of each, so that a refusal names the
// field: "data.electricityContract.tariffPeriod[0].timeOfUseRates[2].timeOfUse[0].endTime".
// A field that is absent or null counts as absent; a field of the wrong type, or a value the
// document format does not allow, stops the reading with a TPlanFieldError.

struct TPlanFieldError {
    QString path;
    QString what;
};

namespace PlanJson {

QString Join(const QString& path, const QString& key);
QString At(const QString& path, int index);
[[noreturn]] void Fail(const QString& path, const QString& what);

// "a text", "a number", "true or false", "a list", "an object".
QString KindOf(const QJsonValue& value);

bool IsAbsent(const QJsonValue& value);

// An object, list or text field; with required, its absence is refused.
std::optional<QJsonObject> Object(const QJsonObject& parent, const QString& path, const QString& key,
                                  bool required);
std::optional<QJsonArray> Array(const QJsonObject& parent, const QString& path, const QString& key,
                                bool required);
std::optional<QString> Text(const QJsonObject& parent, const QString& path, const QString& key,
                            bool required);
// A text that must be one of allowed; fallback when absent (and not required).
QString Choice(const QJsonObject& parent, const QString& path, const QString& key, const QStringList& allowed,
               bool required, const QString& fallback = QString());
// A decimal amount written as text ("0.2860"), as the document format writes prices and rates.
std::optional<double> Amount(const QJsonObject& parent, const QString& path, const QString& key,
                             bool required);
// A JSON number (volumes).
std::optional<double> Number(const QJsonObject& parent, const QString& path, const QString& key);
// A date "YYYY-MM-DD" (a date-time gives its date); invalid when absent.
QDate Date(const QJsonObject& parent, const QString& path, const QString& key);
// "mm-dd" of a season, checked against a leap year's calendar.
void MonthDay(const QJsonObject& parent, const QString& path, const QString& key, int& month, int& day);
// A time of day "HH:MM" or "HH:MM:SS" as minutes after midnight; 1440 for "24:00" where
// allowEndOfDay. Absent gives nullopt.
std::optional<int> TimeOfDay(const QJsonObject& parent, const QString& path, const QString& key,
                             bool allowEndOfDay);
// The elements of a list that must be objects.
QJsonObject ObjectAt(const QJsonArray& list, const QString& path, int index);

} // namespace PlanJson
