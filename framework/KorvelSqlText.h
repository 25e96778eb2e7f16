#pragma once

// Value and statement text rules of the record agent that need no window: quoting, number and
// date conversion, display formatting, statement splicing, and the placement arithmetic of the
// hint memo and hint panel. QtCore only.

#include "framework/TKorvelStatement.h"

#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

// What a column's ODBC data type code means to the agent.
enum class ColumnKind {
    Text,   // quoted
    Float,  // thousands separators removed, formatted for display
    Number, // other numeric kinds: written as given
    Date,   // date and timestamp kinds: written as 'yyyy/MM/dd'
    Flag,   // tiny integer: "True" -> 1, anything else 0
    Bit,    // bit: written as given ("True"/"False")
    Other
};

ColumnKind KindOfDataType(int dataType);

// Where a description panel is shown: above (cTop) or below (cBottom) its box.
enum class cbHint { cTop, cBottom };
bool IsNumericKind(ColumnKind kind);

namespace KorvelSql {

QString SqlValue(const QString& text);                            // every "'" doubled
QString RemoveChar(const QString& text, QChar character);         // every occurrence removed
QStringList split(const QString& text, const QString& separator); // empty pieces dropped
QString PrettyText(const QString& text); // first letter and letters after a space upper-cased

// The date text rule. yearZeroMeansToday: a year of 0 gives today's date with hasDate false (the
// date picker's rule); without it a year of 0 is simply not a date. ok is false when the text does
// not convert (non-numeric parts, a date that does not exist).
struct ParsedDate {
    QDate date;
    bool hasDate = false;
    bool ok = false;
};
ParsedDate ParseDateText(const QString& text, bool yearZeroMeansToday);

// A number typed or shown in the system locale, as a plain "."-decimal text without grouping;
// nullopt when the text is not a number. "1,234.50" -> "1234.50"; in de_DE "1.234,50" -> "1234.50".
std::optional<QString> NormaliseNumber(const QString& text);

// The value of a field as it is bound to a "?" of a statement for a column of this data type: texts
// as QString, figures as TSqlNumber (as typed, without grouping), dates as their DateToSqlString
// (the empty date "0000/00/00"), flags 1 or 0, "True"/"False" as bool. ok is set to false when
// the value cannot be converted for the column (a non-number for a numeric column, an unreadable
// date); a value is then still given, but must not be run.
QVariant BoundValueByDataType(const QString& value, int dataType, bool* ok = nullptr);
// Its literal: SqlLiteral of the bound value ("'O''Brien'", "1234.50", "'2011/06/03'").
QString FieldValueByDataType(const QString& value, int dataType, bool* ok = nullptr);
// A value written as a literal ("7", "2.5", "'O''Brien'", "NULL"), as a bound value whose literal
// is that text again.
QVariant BoundValueOfLiteral(const QString& literal);

// The display text of a database value ("##,###,##0.00" style floatFormat for float columns).
QString FormatValue(const QString& value, int dataType, const QString& floatFormat);

// Adds column = value at the front of an INSERT's column and value lists or an UPDATE's SET list.
QString InjectSqlValues(const QString& sql, const QString& column, bool insert, const QString& value);

// The whole-text check of a decimal field: digits, ".", "-", and the "-" only in front.
struct DecimalCheck {
    bool valid = true;
    bool misplacedMinus = false;
};
DecimalCheck CheckDecimalText(const QString& text);

// The decimal key filter: may character c be typed into text (the text that stays once the
// selection is replaced) with the caret at caret?
bool DecimalKeyAccepted(QChar c, const QString& text, int caret);

// The system locale's short date format with the year always four digits.
QString ShortDateFormat();
QString ShortDateText(const QDate& date);

// Where the hint memo of a control goes, in the parent's coordinates. textWidth/textHeight are the
// drawn size of the hint text.
QRect HintMemoGeometry(int textWidth, int textHeight, const QRect& control, const QSize& parentSize);

// Where the hint panel goes on the screen for an anchor rectangle (screen coordinates).
QRect HintPanelGeometry(const QRect& anchor, int textWidth, int textHeight, cbHint position,
                        const QRect& workArea);
// The left edge of a panel that follows its anchor after the anchor moved (the timer step).
int HintPanelFollowLeft(const QRect& anchor, int panelWidth, const QRect& workArea);

} // namespace KorvelSql
