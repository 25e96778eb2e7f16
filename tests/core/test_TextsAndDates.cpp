#include "core/Dates.h"
#include "core/Texts.h"

#include <QLocale>
#include <gtest/gtest.h>

// --- texts and numbers ----------------------------------------------------------------------

TEST(Texts, SplitZeroFilledGivesZeroForEmptyPiecesAndNothingAfterATrailingSeparator) {
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("1,,3"), {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3")}},
        {QStringLiteral("1,2,"), {QStringLiteral("1"), QStringLiteral("2")}},
        {QStringLiteral(",5"), {QStringLiteral("0"), QStringLiteral("5")}},
        {QStringLiteral("7"), {QStringLiteral("7")}},
        {QString(), {}},
        {QStringLiteral(",,"), {QStringLiteral("0"), QStringLiteral("0")}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Texts::SplitZeroFilled(in, QLatin1Char(',')), out) << in.toStdString();
}

TEST(Texts, ShownFieldMakesControlCharactersVisibleAndCutsLongInput) {
    const struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"NMI123", "NMI123"},
        {std::string("\x1b[31mred", 8), "\\x1b[31mred"},
        {std::string("OF\0F", 4), "OF\\0F"},
        {"a\tb\r\n", "a\\tb\\r\\n"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},    // valid UTF-8 kept
        {"caf\xe9", "caf\\xe9"},           // a stray Latin-1 byte shown by value
        {std::string(1000, 'x'), nullptr}, // cut, see below
    };
    for (const auto& c : cases) {
        const QString fromBytes = Texts::ShownField(std::string_view(c.bytes));
        if (c.shown) {
            EXPECT_EQ(fromBytes, QString::fromUtf8(c.shown)) << c.bytes;
        } else {
            EXPECT_EQ(fromBytes.size(), 80);
            EXPECT_TRUE(fromBytes.endsWith(QStringLiteral("...")));
        }
    }
    EXPECT_EQ(Texts::ShownField(QStringLiteral("a") + QChar(7) + QStringLiteral("b")),
              QStringLiteral("a\\x07b"));
    EXPECT_EQ(Texts::ShownField(QStringView(u"abcdef"), 5), QStringLiteral("ab..."));
    EXPECT_EQ(Texts::ShownField(QStringView(u"abcde"), 5), QStringLiteral("abcde"));
}

TEST(Texts, ShownTextKeepsLineEndsAndTabsAndCutsNothing) {
    EXPECT_EQ(Texts::ShownText(u"NMI\tA\nB"), QStringLiteral("NMI\tA\nB"));
    EXPECT_EQ(Texts::ShownText(QStringLiteral("x\x1b]0;t\x07\x1b[2Jy\r\n")),
              QStringLiteral("x\\x1b]0;t\\x07\\x1b[2Jy\\r\n"));
    const QString longLine(10000, QLatin1Char('x'));
    EXPECT_EQ(Texts::ShownText(longLine + QChar(0x9b)), longLine + QStringLiteral("\\x9b"));
}

TEST(Texts, SplitNonEmptyDropsEmptyPieces) {
    const struct {
        const char* text;
        QStringList pieces;
    } cases[] = {
        {"300,20040201,,1.5,,A,", {"300", "20040201", "1.5", "A"}}, {",,,", {}}, {"", {}}, {"a", {"a"}}};
    for (const auto& c : cases)
        EXPECT_EQ(Texts::SplitNonEmpty(QString::fromLatin1(c.text), QLatin1Char(',')), c.pieces) << c.text;
}

TEST(Texts, TextToFloatReadsTheLocaleNumberAndRejectsOthers) {
    QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
    EXPECT_DOUBLE_EQ(Texts::TextToFloat(QString()), 0.0);
    EXPECT_DOUBLE_EQ(Texts::TextToFloat(QStringLiteral("12.5")), 12.5);
    EXPECT_DOUBLE_EQ(Texts::TextToFloat(QStringLiteral(" -0.25 ")), -0.25);
    EXPECT_THROW(Texts::TextToFloat(QStringLiteral("12,5x")), ConversionError);
    EXPECT_THROW(Texts::TextToFloat(QStringLiteral("abc")), ConversionError);

    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_DOUBLE_EQ(Texts::TextToFloat(QStringLiteral("12,5")), 12.5);
    QLocale::setDefault(QLocale::system());
}

TEST(Texts, TextToBoolReadsWordsInAnyCaseAndNumbers) {
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {QStringLiteral("True"), true},
        {QStringLiteral("TRUE"), true},
        {QStringLiteral("false"), false},
        {QStringLiteral("1"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("-1"), true},
        {QStringLiteral("2"), true},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Texts::TextToBool(in), out) << in.toStdString();
    EXPECT_THROW(Texts::TextToBool(QStringLiteral("yes")), ConversionError);
    EXPECT_THROW(Texts::TextToBool(QStringLiteral("Tru")), ConversionError);
}

// --- dates ----------------------------------------------------------------------------------

TEST(Dates, MinutesBetweenIsWholeAndNeverNegative) {
    const QDateTime a(QDate(2021, 4, 3), QTime(23, 30));
    EXPECT_EQ(Dates::MinutesBetween(a, QDateTime(QDate(2021, 4, 4), QTime(0, 29, 59))), 59);
    EXPECT_EQ(Dates::MinutesBetween(QDateTime(QDate(2021, 4, 4), QTime(0, 30)), a), 60);
    // A whole day across the end of daylight saving (4 April 2021 in Sydney) is 1440 minutes.
    EXPECT_EQ(Dates::MinutesBetween(QDateTime(QDate(2021, 4, 3), QTime(12, 0)),
                                    QDateTime(QDate(2021, 4, 4), QTime(12, 0))),
              1440);
}

TEST(Dates, MonthsBetweenListsTheMonthsAcrossTheYearEnd) {
    struct Case {
        QDate end, start;
        QStringList months;
    };
    const Case cases[] = {
        {QDate(2021, 2, 10),
         QDate(2020, 11, 20),
         {QStringLiteral("November"), QStringLiteral("December"), QStringLiteral("January"),
          QStringLiteral("February")}},
        {QDate(2021, 6, 1),
         QDate(2021, 3, 31),
         {QStringLiteral("March"), QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June")}},
        {QDate(2021, 1, 5), QDate(2020, 12, 5), {QStringLiteral("December"), QStringLiteral("January")}},
        {QDate(2021, 5, 30), QDate(2021, 5, 1), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dates::MonthsBetween(c.end, c.start), c.months) << c.start.toString().toStdString();
}

TEST(Dates, MonthAndWeekdayNamesAreEnglishWhateverTheLanguage) {
    const QLocale::Language languages[] = {QLocale::English, QLocale::German, QLocale::French};
    for (QLocale::Language language : languages) {
        QLocale::setDefault(QLocale(language));
        SCOPED_TRACE(QLocale().name().toStdString());
        EXPECT_EQ(Dates::MonthName(1, 0), QStringLiteral("January"));
        EXPECT_EQ(Dates::MonthName(9, 1), QStringLiteral("Sep"));
        EXPECT_EQ(Dates::MonthName(5, 1), QStringLiteral("May"));
        EXPECT_EQ(Dates::MonthName(5, 0), QStringLiteral("May"));
        EXPECT_EQ(Dates::MonthName(12, 0), QStringLiteral("December"));
        EXPECT_EQ(Dates::MonthName(13, 0), QString());
        EXPECT_EQ(Dates::MonthName(0, 1), QString());
        EXPECT_EQ(Dates::WeekdayName(1, 0), QStringLiteral("Monday"));
        EXPECT_EQ(Dates::WeekdayName(7, 1), QStringLiteral("Sun"));
        EXPECT_EQ(Dates::WeekdayName(3, 1), QStringLiteral("Wed"));
        EXPECT_EQ(Dates::WeekdayName(8, 0), QString());
    }
    QLocale::setDefault(QLocale::system());
}

TEST(Dates, MonthEndTextGivesTheLastDayOfTheMonth) {
    const std::pair<QDate, QString> cases[] = {
        {QDate(2012, 2, 14), QStringLiteral("2012/02/29")},
        {QDate(2100, 2, 1), QStringLiteral("2100/02/28")},
        {QDate(2021, 12, 31), QStringLiteral("2021/12/31")},
        {QDate(2021, 4, 1), QStringLiteral("2021/04/30")},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(Dates::MonthEndText(date), text);
}
