#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

// A number as it was written ("5200", "1234.50", "0.123"): bound as a double, and written into a
// statement's literal form exactly as it stands, so that a figure is never rounded or reformatted
// on its way into a SQL record. An empty text is no value: bound as NULL, written as nothing (as
// the record agent's statement texts show an empty figure).
struct TSqlNumber {
    QString text;
    bool operator==(const TSqlNumber& other) const = default;
};
Q_DECLARE_METATYPE(TSqlNumber)

// One SQL statement, built once: its text with a "?" where each value goes, and the values bound
// to those places. What runs is always this bound form; literal() writes the same statement with
// its values in place, for the SQL records ("read.sql", the weather SQL file), the statement
// texts the record agent shows, and any log.
//
// Values and how literal() writes them (SqlLiteral): no value (a null QVariant) NULL; bool True
// or False (bound 1 or 0); integers in decimal; double in the shortest form that reads back as the
// same double; QString in single quotes with every "'" doubled; QDate as a quoted DateToSqlString;
// TSqlNumber as written.
struct TKorvelStatement {
    QString sql;
    QVariantList params;

    TKorvelStatement() = default;
    TKorvelStatement(QString text, QVariantList values = {})
        : sql(std::move(text)), params(std::move(values)) {}

    bool isEmpty() const { return sql.isEmpty(); }
    // The statement with every "?" outside quotes replaced by the literal of its value.
    QString literal() const;
};

namespace KorvelSql {

// The one form of a date in the database and in SQL: year, "/", month, "/", day, month and day two
// digits, the year unpadded ("2011/06/03").
QString DateToSqlString(const QDate& date);
// That form read back ("2011/06/03"); an invalid date for any other text.
QDate DateFromSqlString(const QString& text);

// A TSqlNumber value (the number as written).
QVariant SqlNumber(const QString& text);
// The literal of one value, as TKorvelStatement::literal() writes it.
QString SqlLiteral(const QVariant& value);

} // namespace KorvelSql
