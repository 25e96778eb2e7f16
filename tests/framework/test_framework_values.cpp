// Value and statement text rules of the record agent, and the placement arithmetic of hint memos
// and hint panels. No database, no window.
#include "framework/KorvelSqlText.h"

#include <gtest/gtest.h>

using namespace KorvelSql;

namespace {

struct LiteralCase {
    const char* value;
    int dataType;
    const char* literal;
};

TEST(FieldValueByDataType, WritesEachColumnKindAsItsLiteral) {
    const LiteralCase cases[] = {
        {"O'Brien", 12, "'O''Brien'"}, // quotes doubled
        {"Roof", -9, "'Roof'"},        // wide varchar
        {"a note", -1, "'a note'"},    // TEXT as the SQLite driver reports it
        {"1,234.50", 6, "1234.50"},    // thousands separators removed
        {"1,234.50", 8, "1234.50"},    // FLOAT columns reported as double
        {"", 93, "'0000/00/00'"},      // the empty date
        {"2011-6-3", 93, "'2011/06/03'"},
        {"'2011/06/14'", 9, "'2011/06/14'"},
        {"True", -6, "1"},
        {"False", -6, "0"},
        {"anything", -6, "0"},
        {"16", 4, "16"}, // other kinds unchanged
        {"True", -7, "True"},
    };
    for (const LiteralCase& c : cases)
        EXPECT_EQ(FieldValueByDataType(QString::fromUtf8(c.value), c.dataType), QString::fromUtf8(c.literal))
            << c.value << " as " << c.dataType;
}

TEST(FieldValueByDataType, FlagsValuesThatTheColumnCannotHold) {
    struct Case {
        const char* value;
        int dataType;
        bool ok;
    };
    const Case cases[] = {
        {"12a", 8, false},         {"1-2", 4, false}, {"", 8, true}, {"-12.5", 8, true},
        {"2011/13/01", 93, false}, {"abc", 9, false}, {"", 9, true}, {"x", 12, true},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        FieldValueByDataType(QString::fromUtf8(c.value), c.dataType, &ok);
        EXPECT_EQ(ok, c.ok) << c.value << " as " << c.dataType;
        ok = !c.ok;
        BoundValueByDataType(QString::fromUtf8(c.value), c.dataType, &ok);
        EXPECT_EQ(ok, c.ok) << c.value << " as " << c.dataType << " (bound)";
    }
}

TEST(BoundValueByDataType, BindsWhatTheLiteralMeans) {
    EXPECT_EQ(BoundValueByDataType("O'Brien", 12), QVariant(QStringLiteral("O'Brien")));
    EXPECT_EQ(BoundValueByDataType("1,234.50", 8), SqlNumber("1234.50")); // the figure as typed, ungrouped
    EXPECT_EQ(BoundValueByDataType("1,234.50", 8).toDouble(), 1234.5);
    EXPECT_EQ(BoundValueByDataType("16", 4).toLongLong(), 16);
    // An empty figure is no value (bound as NULL, see the agent's save), not a broken statement.
    EXPECT_EQ(BoundValueByDataType("", 8), SqlNumber(QString()));
    EXPECT_EQ(BoundValueByDataType("", 93).toString(), QStringLiteral("0000/00/00"));
    EXPECT_EQ(BoundValueByDataType("2011-6-3", 93).toString(), QStringLiteral("2011/06/03"));
    EXPECT_EQ(BoundValueByDataType("True", -7).toLongLong(), 1);
    EXPECT_EQ(BoundValueByDataType("False", 4).toLongLong(), 0);
    // An empty text stays an empty text, not NULL.
    const QVariant empty = BoundValueByDataType("", 12);
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.toString(), QString());
}

// The literal form of a statement is written from its bound values, one rule per kind of value.
TEST(TKorvelStatement, LiteralWritesEachValueInItsPlace) {
    const struct {
        const char* sql;
        QVariantList params;
        const char* literal;
    } cases[] = {
        {"INSERT INTO t(a,b,c,d,e,f,g) VALUES(?,?,?,?,?,?,?)",
         {QStringLiteral("O'Brien"), qlonglong(-7), 0.1, QDate(2021, 4, 3), true, QVariant(),
          SqlNumber("0.1230")},
         "INSERT INTO t(a,b,c,d,e,f,g) VALUES('O''Brien',-7,0.1,'2021/04/03',True,NULL,0.1230)"},
        // "?" inside quoted text and quoted names is not a place for a value.
        {"SELECT \"a?\" FROM t WHERE b = 'why?' AND c = ? AND d = 'it''s ?' AND e = ?",
         {QStringLiteral("?"), 2},
         "SELECT \"a?\" FROM t WHERE b = 'why?' AND c = '?' AND d = 'it''s ?' AND e = 2"},
        {"VALUES(?,?)", {SqlNumber(QString()), 1e-7}, "VALUES(,1e-07)"},
        {"VALUES(?,?,?)", {123456789.125, int(3), QStringLiteral("")}, "VALUES(123456789.125,3,'')"},
        {"VALUES(?,?)", {1}, "VALUES(1,?)"}, // a place without a value stays as it is
        {"VALUES(1)", {}, "VALUES(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKorvelStatement(QString::fromUtf8(c.sql), c.params).literal(),
                  QString::fromUtf8(c.literal))
            << c.sql;
}

TEST(DateToSqlString, IsReadBackStrictly) {
    EXPECT_EQ(DateFromSqlString("2011/06/03"), QDate(2011, 6, 3));
    for (const char* text : {"2011/6/3", "2011-06-03", "03/06/2011", "2011/06/31", ""})
        EXPECT_FALSE(DateFromSqlString(QString::fromLatin1(text)).isValid()) << text;
}

TEST(FormatValue, ShowsFloatsAtSinglePrecisionWithTheFormat) {
    EXPECT_EQ(FormatValue("1234567.891", 6, "##,###,##0.00"), QStringLiteral("1,234,567.88"));
    EXPECT_EQ(FormatValue("5", 8, "##,###,##0.00"), QStringLiteral("5.00"));
    EXPECT_EQ(FormatValue("0.125", 8, "####0.0000"), QStringLiteral("0.1250"));
    EXPECT_EQ(FormatValue("True", -6, "##,###,##0.00"), QString());
    EXPECT_EQ(FormatValue("Roof", 12, "##,###,##0.00"), QStringLiteral("Roof"));
    EXPECT_EQ(FormatValue("n/a", 8, "##,###,##0.00"), QStringLiteral("n/a")); // not a number: as it is
}

TEST(ParseDateText, ReadsTheDatabaseDateForms) {
    struct Case {
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {"2011/7/3", QDate(2011, 7, 3)},      {"2011/07/03", QDate(2011, 7, 3)},
        {"'2011-06-14'", QDate(2011, 6, 14)}, {"2011.12.31", QDate(2011, 12, 31)},
        {"2011 1 2", QDate(2011, 1, 2)},
    };
    for (const Case& c : cases) {
        const ParsedDate d = ParseDateText(QString::fromUtf8(c.text), true);
        EXPECT_TRUE(d.ok) << c.text;
        EXPECT_TRUE(d.hasDate) << c.text;
        EXPECT_EQ(d.date, c.date) << c.text;
    }
}

TEST(ParseDateText, RefusesTextsThatAreNoDate) {
    for (const char* text :
         {"2011/13/01", "2011/02/30", "2011/06/32", "abcd/ef/gh", "20110614", "", "2011/06/"}) {
        EXPECT_FALSE(ParseDateText(QString::fromUtf8(text), true).ok) << text;
        EXPECT_FALSE(ParseDateText(QString::fromUtf8(text), false).ok) << text;
    }
}

TEST(ParseDateText, YearZeroIsTodayWithoutDateOnlyForThePicker) {
    const ParsedDate picker = ParseDateText(QStringLiteral("0000/00/00"), true);
    EXPECT_TRUE(picker.ok);
    EXPECT_FALSE(picker.hasDate);
    EXPECT_EQ(picker.date, QDate::currentDate());
    EXPECT_FALSE(ParseDateText(QStringLiteral("0000/00/00"), false).ok);
}

TEST(DateToSqlString, PadsMonthAndDayButNotTheYear) {
    EXPECT_EQ(DateToSqlString(QDate(2011, 6, 3)), QStringLiteral("2011/06/03"));
    EXPECT_EQ(DateToSqlString(QDate(987, 12, 25)), QStringLiteral("987/12/25"));
}

TEST(NormaliseNumber, KeepsTheDecimalPointOfEveryLocale) {
    EXPECT_EQ(NormaliseNumber("1,234.50").value_or("?"), QStringLiteral("1234.50"));
    EXPECT_EQ(NormaliseNumber(" -12.5 ").value_or("?"), QStringLiteral("-12.5"));
    EXPECT_FALSE(NormaliseNumber("12a"));
    EXPECT_FALSE(NormaliseNumber("1-2"));
    EXPECT_FALSE(NormaliseNumber(""));
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NormaliseNumber("1.234,50").value_or("?"),
              QStringLiteral("1234.50"));                                   // the comma is the decimal
    EXPECT_EQ(NormaliseNumber("1.5").value_or("?"), QStringLiteral("1.5")); // typed with the key filter
    QLocale::setDefault(previous);
}

TEST(PrettyText, UpperCasesWordStartsOnly) {
    EXPECT_EQ(PrettyText("solar array one"), QStringLiteral("Solar Array One"));
    EXPECT_EQ(PrettyText("NSW office"), QStringLiteral("NSW Office"));
    EXPECT_EQ(PrettyText("hello  world"), QStringLiteral("Hello  World"));
    EXPECT_EQ(PrettyText(""), QString());
}

TEST(SqlText, SmallHelpers) {
    EXPECT_EQ(SqlValue("it's 'x'"), QStringLiteral("it''s ''x''"));
    EXPECT_EQ(RemoveChar("1,234,567", QLatin1Char(',')), QStringLiteral("1234567"));
    EXPECT_EQ(split(",1,,3,", ","), (QStringList{"1", "3"}));
}

TEST(InjectSqlValues, AddsTheColumnInFrontOfInsertAndUpdate) {
    EXPECT_EQ(InjectSqlValues("INSERT INTO pvData(a,b)VALUES(1,2)", "pvId", true, "7"),
              QStringLiteral("INSERT INTO pvData(pvId,a,b)VALUES(7,1,2)"));
    EXPECT_EQ(InjectSqlValues("UPDATE pvData SET a = 1", "pvId", false, "7"),
              QStringLiteral("UPDATE pvData SET pvId=7, a = 1"));
    EXPECT_EQ(InjectSqlValues("INSERT INTO t(a)VALUES(?)", "b", true, "?"),
              QStringLiteral("INSERT INTO t(b,a)VALUES(?,?)"));
}

TEST(BoundValueOfLiteral, UnquotesAndConverts) {
    EXPECT_EQ(BoundValueOfLiteral("7").toLongLong(), 7);
    EXPECT_EQ(BoundValueOfLiteral("2.5").toDouble(), 2.5);
    EXPECT_EQ(SqlLiteral(BoundValueOfLiteral("2.50")), QStringLiteral("2.50"));
    EXPECT_EQ(SqlLiteral(BoundValueOfLiteral("True")), QStringLiteral("True"));
    EXPECT_EQ(BoundValueOfLiteral("'O''Brien'").toString(), QStringLiteral("O'Brien"));
    EXPECT_TRUE(BoundValueOfLiteral("NULL").isNull());
}

TEST(CheckDecimalText, AcceptsNumbersAndNamesTheMisplacedMinus) {
    struct Case {
        const char* text;
        bool valid;
        bool misplacedMinus;
    };
    const Case cases[] = {
        {"-12.5", true, false}, {"", true, false},         {"1-2", false, true},
        {"12a", false, false},  {"1,234.50", true, false}, // as the program itself shows a figure
    };
    for (const Case& c : cases) {
        const DecimalCheck d = CheckDecimalText(QString::fromUtf8(c.text));
        EXPECT_EQ(d.valid, c.valid) << c.text;
        EXPECT_EQ(d.misplacedMinus, c.misplacedMinus) << c.text;
    }
}

TEST(HintMemoGeometry, SizesAndPlacesTheMemo) {
    const QRect control(100, 50, 80, 20);
    const QSize parent(600, 400);
    // A short hint sits below the control, 10 pixels in.
    EXPECT_EQ(HintMemoGeometry(200, 13, control, parent), QRect(110, 70, 230, 26));
    // A long one wraps: half as wide, a line per width/height.
    EXPECT_EQ(HintMemoGeometry(400, 13, control, parent).size(), QSize(200, 43));
    // No room below: above the control.
    EXPECT_EQ(HintMemoGeometry(200, 13, QRect(100, 380, 80, 20), parent).top(), 380 - 26);
    // No room on the right: pulled left.
    EXPECT_EQ(HintMemoGeometry(200, 13, QRect(500, 50, 80, 20), parent).left(), 500 - 230 + 20);
    // Never left of the parent.
    EXPECT_EQ(HintMemoGeometry(200, 13, QRect(5, 50, 80, 20), QSize(200, 400)).left(), 25);
}

TEST(HintPanelGeometry, StaysInsideTheWorkArea) {
    const QRect work(0, 0, 1000, 700);
    const QRect top = HintPanelGeometry(QRect(100, 300, 120, 24), 150, 15, cbHint::cTop, work);
    EXPECT_EQ(top, QRect(110, 300 - 25 - 2, 175, 25));
    const QRect below = HintPanelGeometry(QRect(100, 300, 120, 24), 150, 15, cbHint::cBottom, work);
    EXPECT_EQ(below.top(), 300 + 24 + 2);
    // Near the right edge the panel moves left in steps of 10 until its right edge is more than 50
    // pixels inside.
    const QRect right = HintPanelGeometry(QRect(900, 300, 80, 24), 150, 15, cbHint::cTop, work);
    EXPECT_LT(right.left() + right.width(), 1000 - 50);
    EXPECT_GE(right.left() + right.width() + 10, 1000 - 50);
    EXPECT_EQ((910 - right.left()) % 10, 0);
    // Near the left edge it moves right.
    EXPECT_GE(HintPanelGeometry(QRect(0, 300, 80, 24), 150, 15, cbHint::cTop, work).left(), 50);
    // A very wide text is cut to 30 % of the work area and three times as high.
    const QRect wide = HintPanelGeometry(QRect(100, 300, 80, 24), 400, 15, cbHint::cTop, work);
    EXPECT_EQ(wide.width(), int((400 + 25) * 0.3));
    EXPECT_EQ(wide.height(), 75);
    EXPECT_EQ(HintPanelFollowLeft(QRect(300, 300, 80, 24), 175, work), 310);
}

} // namespace
