#pragma once

#include "framework/KorvelMessages.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <stdexcept>

class TOdbcSession;

// A figure or date of the bill or the readings that the analysis cannot use; the text says what
// and where.
class TAnalysisError : public std::runtime_error {
public:
    explicit TAnalysisError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The bill's fields (one readCycle row) by column name, as texts. Names are matched without
// regard to letter case, as SQLite matches column names. An empty text counts as 0.
class TBillFields {
public:
    TBillFields() = default;
    explicit TBillFields(int cycleId) : m_cycleId(cycleId) {}

    int cycleId() const { return m_cycleId; }
    void set(const QString& name, const QString& text);
    bool contains(const QString& name) const;
    QString text(const QString& name) const;

    // The field as a number: empty is 0; "." is the decimal point (as stored), the system's
    // decimal separator is accepted too. Throws TAnalysisError for anything else.
    double number(const QString& name) const;
    // The field as a date: empty and "0000/00/00" give an invalid date (not set); otherwise the
    // first ten characters as YYYY/MM/DD (or YYYY-MM-DD). Throws TAnalysisError when unreadable.
    QDate date(const QString& name) const;

    // The columns the analysis and verification read, loaded from the readCycle row. An error
    // ("Data Analysis") when the cycle does not exist or cannot be read; out is then left as it was.
    static TResult Load(TOdbcSession& session, int cycleId, TBillFields& out);
    static const QStringList& ColumnNames();

    // Reads text as a number the way bill fields are read (empty is 0); false when not a number.
    static bool ParseNumber(const QString& text, double& value);

private:
    int m_cycleId = 0;
    QHash<QString, QString> m_values; // lower-case name -> text
};
