#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "import/WeatherImport.h"
#include "tests/support/ResultAssertions.h"
#include "tests/support/TestHome.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

class WeatherImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDSNLessConnection(true);
        db.setConnectionString(
            TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("weather"))));
        db.setConnected(true);
        TOdbcSession s(db);
        ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();
    }
    QVariantList day(const QString& date) {
        const auto rows = TOdbcSession(db).rows(
            QStringLiteral(
                "SELECT MinC, MaxC, DirMaxWindGust, WindDir9am, WindSpeed9am, WindSpeed3pm, MSLPressure3pm, "
                "Evaporation FROM weather WHERE Date = ?"),
            {date});
        return rows.size() == 1 ? rows[0] : QVariantList();
    }
    TKorvelODBConnect db;
};

TEST_F(WeatherImportTest, BureauFilesInEitherEncodingImportOnceEach) {
    for (const char* name : {"weather/IDCJDW5081.202112.csv", "weather/IDCJDW5081.202112.latin1-crlf.csv"}) {
        const WeatherImport::Result r =
            WeatherImport::ImportWeatherFile(db, TestHome::publishedData(QString::fromLatin1(name)));
        ASSERT_TRUE(Done(r.result));
        EXPECT_EQ(r.dayLines, 31) << name;
        if (QByteArray(name).contains("latin1")) {
            EXPECT_EQ(r.stored, 0); // the same days again
            EXPECT_EQ(r.duplicates, 31);
            EXPECT_TRUE(r.statements.isEmpty());
        } else {
            EXPECT_EQ(r.stored, 31);
            EXPECT_EQ(r.statements.size(), 31);
        }
    }
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 31);
    const QVariantList first = day(QStringLiteral("2021/12/01"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_DOUBLE_EQ(first[0].toDouble(), 19.1);
    EXPECT_DOUBLE_EQ(first[1].toDouble(), 32.0);
    EXPECT_EQ(first[2].toString(), QStringLiteral("NNW"));
    EXPECT_DOUBLE_EQ(first[6].toDouble(), 1010.7);
    EXPECT_TRUE(first[7].isNull()) << "an empty number is no observation, not 0";
    const QVariantList calm = day(QStringLiteral("2021/12/23"));
    ASSERT_FALSE(calm.isEmpty());
    ASSERT_FALSE(calm[4].isNull());
    EXPECT_DOUBLE_EQ(calm[4].toDouble(), 0.0); // "Calm"
    EXPECT_DOUBLE_EQ(calm[5].toDouble(), 19.0);
}

TEST_F(WeatherImportTest, ShortHeaderAndQuotesInTexts) {
    const WeatherImport::Result r =
        WeatherImport::ImportWeatherFile(db, TestHome::testData("import/weather_short_header.csv"));
    ASSERT_TRUE(Done(r.result));
    EXPECT_EQ(r.dayLines, 2);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.summary(), QStringLiteral("2 day(s) imported."));
    const QVariantList first = day(QStringLiteral("2022/01/01"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first[3].toString(), QStringLiteral("O'Neil")); // stored as written, bound
    ASSERT_FALSE(first[4].isNull());
    EXPECT_DOUBLE_EQ(first[4].toDouble(), 0.0);                        // "Calm"
    EXPECT_TRUE(first[5].isNull());                                    // empty wind speed
    EXPECT_TRUE(first[6].isNull());                                    // empty last field
    EXPECT_TRUE(r.statements[0].contains(QLatin1String("'O''Neil'"))); // the record is escaped
    const QVariantList second = day(QStringLiteral("2022/01/02"));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_DOUBLE_EQ(second[6].toDouble(), 1011.5);
}

TEST_F(WeatherImportTest, HeaderOnlyAndMissingFiles) {
    const QString headerOnly = TestHome::root() + QStringLiteral("/header_only.csv");
    QFile f(headerOnly);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 7; ++i)
        f.write("header line,,,\n");
    f.write(",Date,Minimum temperature\n");
    f.close();
    WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, headerOnly);
    EXPECT_FALSE(r.result.ok()) << "a file with no day after its column titles is refused";
    EXPECT_TRUE(r.result.text.contains(QLatin1String("column titles (line 8) but no day")))
        << r.result.text.toStdString();
    EXPECT_EQ(r.stored, 0);

    r = WeatherImport::ImportWeatherFile(db, TestHome::root() + QStringLiteral("/nosuch.csv"));
    EXPECT_FALSE(r.result.ok());
    EXPECT_TRUE(r.result.text.contains(QLatin1String("nosuch.csv")));
}

TEST_F(WeatherImportTest, RefusedDayRollsBackTheRun) {
    // A trigger stands in for a database that refuses a row half way through.
    ASSERT_TRUE(db.ExecDirect(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON weather WHEN NEW.Date = '2021/12/10' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
        false));
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(
        db, TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")));
    EXPECT_FALSE(r.result.ok());
    EXPECT_TRUE(r.result.text.contains(QLatin1String("line 18"))) << r.result.text.toStdString();
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
}

QString weatherCase(const char* name) {
    return TestHome::testData(QStringLiteral("import/weather/") + QLatin1String(name));
}

// Files that hold no weather at all: each is refused with a message naming it and saying what it is.
TEST_F(WeatherImportTest, FilesThatHoldNoWeatherAreRefusedSayingWhatTheyAre) {
    const struct {
        QString file;
        const char* says;
    } cases[] = {
        {weatherCase("empty.csv"), "\"empty.csv\" is empty"},
        {weatherCase("binary.csv"), "\"binary.csv\" is not a text file (it holds binary data)"},
        {TestHome::publishedData(QStringLiteral("nem12/Example_NEM12_actual_interval.csv")),
         "\"Example_NEM12_actual_interval.csv\" is a NEM12 meter data file, not a weather bureau daily "
         "observations"},
        {weatherCase("title_only.csv"),
         "\"title_only.csv\" has the weather bureau's column titles (line 3) but no day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, c.file);
        EXPECT_FALSE(r.result.ok());
        EXPECT_TRUE(r.result.text.contains(QLatin1String(c.says))) << r.result.text.toStdString();
    }
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
}

// A day line whose fields do not fit the columns would put values into other columns: the whole
// file is refused, naming the line, and not even the good day before it is stored.
TEST_F(WeatherImportTest, DayLinesThatDoNotFitTheColumnsAreRefusedNamingTheLine) {
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"decimal_comma.csv",
         "decimal_comma.csv, line 4: the day line has 23 fields where the column title line (line 2) has 22"},
        {"too_few_fields.csv",
         "too_few_fields.csv, line 4: the day line has 3 fields where the column title line (line 2) has 22"},
        {"unclosed_quote.csv", "unclosed_quote.csv, line 4: a quote opened in field 8 is not closed"},
        {"not_a_number.csv", "not_a_number.csv, line 4: the MaxC value \"hot\" (field 4) is not a number"},
        {"date_in_first_field.csv",
         "date_in_first_field.csv, line 4: the line begins with the date \"2021-12-2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, weatherCase(c.file));
        EXPECT_FALSE(r.result.ok());
        EXPECT_TRUE(r.result.text.contains(QLatin1String(c.says))) << r.result.text.toStdString();
        EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
    }
}

TEST_F(WeatherImportTest, AQuotedFieldKeepsItsCommaAndEveryOtherValueItsColumn) {
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, weatherCase("quoted_comma.csv"));
    ASSERT_TRUE(Done(r.result));
    EXPECT_EQ(r.stored, 2);
    const QVariantList first = day(QStringLiteral("2021/12/01"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first[2].toString(), QStringLiteral("N,NW"));
    EXPECT_EQ(first[3].toString(), QStringLiteral("WSW"));
    EXPECT_DOUBLE_EQ(first[4].toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(first[6].toDouble(), 1010.7);
    EXPECT_TRUE(r.statements[0].contains(QLatin1String("'N,NW',26,'10:09',25.4")))
        << r.statements[0].toStdString();
}

// Day lines are found by the date in their second field, whatever the header before them and
// whichever line ends the file uses.
TEST_F(WeatherImportTest, DayLinesAreFoundByTheirDateWhateverTheHeaderAndLineEnds) {
    const struct {
        const char* file;
        int days;
        const char* firstDay;
        const char* lastDay;
    } cases[] = {
        {"no_title_line.csv", 3, "2021/12/01", "2021/12/03"},
        {"three_line_header.csv", 6, "2021/12/01", "2021/12/06"},
        {"cr_line_ends.csv", 31, "2021/12/01", "2021/12/31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(db.ExecDirect(QStringLiteral("DELETE FROM weather"), false));
        const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, weatherCase(c.file));
        ASSERT_TRUE(Done(r.result));
        EXPECT_EQ(r.stored, c.days);
        EXPECT_EQ(r.dayLines, c.days);
        EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), c.days);
        EXPECT_EQ(TOdbcSession(db).value(QStringLiteral("SELECT MIN(Date) FROM weather")).toString(),
                  QLatin1String(c.firstDay));
        EXPECT_EQ(TOdbcSession(db).value(QStringLiteral("SELECT MAX(Date) FROM weather")).toString(),
                  QLatin1String(c.lastDay));
        const QVariantList first = day(QLatin1String(c.firstDay));
        ASSERT_FALSE(first.isEmpty());
        EXPECT_DOUBLE_EQ(first[0].toDouble(), 19.1);
        EXPECT_DOUBLE_EQ(first[6].toDouble(), 1010.7);
    }
}

// A day the file gives twice is imported once, from its first line, and the summary says so
// instead of calling it a day already in the database.
TEST_F(WeatherImportTest, ADayRepeatedInTheFileIsReportedWithTheValuesKept) {
    WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, weatherCase("repeated_day.csv"));
    ASSERT_TRUE(Done(r.result));
    EXPECT_EQ(r.stored, 3);
    EXPECT_EQ(r.duplicates, 0);
    EXPECT_DOUBLE_EQ(day(QStringLiteral("2021/12/02"))[0].toDouble(), 15.7);
    const QString summary = r.summary();
    EXPECT_FALSE(summary.contains(QLatin1String("already in the database"))) << summary.toStdString();
    EXPECT_TRUE(summary.startsWith(
        QLatin1String("3 day(s) imported, 2 line(s) repeating a day of the file skipped.")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(
        QLatin1String("Line 5 repeats the day 2021/12/02 of line 4 with different values: the "
                      "values of line 4 were imported, those of line 5 were left out.")))
        << summary.toStdString();
    EXPECT_TRUE(
        summary.contains(QLatin1String("Line 6 repeats the day 2021/12/01 of line 3 with the same values.")))
        << summary.toStdString();

    // Again: every day is in the database now, and the repeat says that the stored values stay.
    r = WeatherImport::ImportWeatherFile(db, weatherCase("repeated_day.csv"));
    ASSERT_TRUE(Done(r.result));
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.duplicates, 3);
    EXPECT_TRUE(r.summary().contains(
        QLatin1String("Line 5 repeats the day 2021/12/02 of line 4 with different values: "
                      "the values already in the database were kept")))
        << r.summary().toStdString();
    EXPECT_DOUBLE_EQ(day(QStringLiteral("2021/12/02"))[0].toDouble(), 15.7);
}

// The bureau leaves Evaporation, Sunshine and the cloud amounts blank at most stations: they are
// stored as NULL, so that an average over the month leaves them out, while "Calm" is 0 km/h.
TEST_F(WeatherImportTest, BlankNumbersAreStoredAsNullAndLeftOutOfAverages) {
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(
        db, TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")));
    ASSERT_TRUE(Done(r.result));
    TOdbcSession s(db);
    const auto rows = s.rows(
        QStringLiteral("SELECT COUNT(MinC), COUNT(Evaporation), COUNT(Sunshine), "
                       "COUNT(CloudAmount9am), COUNT(CloudAmount3pm), COUNT(WindSpeed9am) FROM weather"));
    ASSERT_EQ(rows.size(), 1u);
    const QVariantList& counts = rows[0];
    ASSERT_EQ(counts.size(), 6);
    EXPECT_EQ(counts[0].toInt(), 31);
    EXPECT_EQ(counts[1].toInt(), 0);
    EXPECT_EQ(counts[2].toInt(), 0);
    EXPECT_EQ(counts[3].toInt(), 0);
    EXPECT_EQ(counts[4].toInt(), 0);
    EXPECT_EQ(counts[5].toInt(), 31) << "\"Calm\" is a wind speed of 0, not a blank";
    EXPECT_TRUE(s.value(QStringLiteral("SELECT AVG(Evaporation) FROM weather")).isNull());
    // One calm 9 am among 31 days: the average wind speed counts it as 0.
    EXPECT_NEAR(s.value(QStringLiteral("SELECT AVG(WindSpeed9am) FROM weather")).toDouble(), 300.0 / 31,
                1e-9);
    EXPECT_TRUE(r.statements[0].contains(QLatin1String("'2021/12/01',19.1,32,0,NULL,NULL,'NNW'")))
        << r.statements[0].toStdString();
}

// The published December file with one line changed: edit(line number, line) gives the new line.
QString editedPublished(const QString& name, const std::function<QString(int, const QString&)>& edit) {
    QFile in(TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        lines[i] = edit(i + 1, lines[i]);
    const QString path = TestHome::root() + QLatin1Char('/') + name;
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    return path;
}

// Line 13 of the published file is the day 2021-12-5.
QString withDayLine13(const QString& name, const QString& replacement) {
    return editedPublished(name,
                           [&](int line, const QString& text) { return line == 13 ? replacement : text; });
}

// What the tester saw: a day line with an empty date dropped without a word, a line whose fields
// shifted only noted, "2021-12-32" skipped with exit 0. Each is refused naming the line.
TEST_F(WeatherImportTest, DayLinesWhoseDateCannotBeReadAreRefusedNamingTheLine) {
    const QString day5 =
        QStringLiteral(",2021-12-5,12.1,25.2,0,,,WSW,31,12:18,17.6,51,,W,7,1020.8,23.1,42,,SW,17,1016.4");
    const struct {
        const char* what;
        QString line;
        const char* says;
    } cases[] = {
        {"an empty date", QString(day5).replace(QLatin1String("2021-12-5"), QString()), "line 13"},
        {"a day that does not exist",
         QString(day5).replace(QLatin1String("2021-12-5"), QStringLiteral("2021-12-32")), "\"2021-12-32\""},
        {"words where the date belongs",
         QString(day5).replace(QLatin1String("2021-12-5"), QStringLiteral("not a date")), "\"not a date\""},
        {"a month that does not exist",
         QString(day5).replace(QLatin1String("2021-12-5"), QStringLiteral("2021/13/05")), "\"2021/13/05\""},
        {"fields shifted right", QLatin1Char(',') + day5, "line 13"},
        {"the date's field split",
         QString(day5).replace(QLatin1String("2021-12-5"), QStringLiteral("2021-12,5")), "line 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WeatherImport::Result r =
            WeatherImport::ImportWeatherFile(db, withDayLine13(QStringLiteral("bad-date.csv"), c.line));
        EXPECT_FALSE(r.result.ok());
        EXPECT_TRUE(r.result.text.contains(QLatin1String("bad-date.csv, line 13: ")))
            << r.result.text.toStdString();
        EXPECT_TRUE(r.result.text.contains(QLatin1String(c.says))) << r.result.text.toStdString();
        EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
    }
}

// Values no column of the bureau's can hold are refused naming the line and the column; the
// limits themselves are stored as written.
TEST_F(WeatherImportTest, ValuesOutsideWhatTheColumnsHoldAreRefusedNamingLineAndColumn) {
    const struct {
        int field; // of the day line's fields from 0, the date being 1
        const char* value;
        const char* column;
    } cases[] = {
        {2, "1e308", "MinC"},
        {2, "-273.5", "MinC"},
        {3, "60.1", "MaxC"},
        {4, "-1", "Rainfall"},
        {4, "123456789012345678901234567890", "Rainfall"},
        {5, "2000.5", "Evaporation"},
        {6, "24.5", "Sunshine"},
        {8, "501", "SpeedMaxWindGust"},
        {9, "1009", "TimeMaxWindGust"},
        {10, "-60.5", "Temp9amC"},
        {11, "101", "Humidity9amRel"},
        {12, "10", "CloudAmount9am"},
        {14, "-3", "WindSpeed9am"},
        {15, "799.9", "MSLPressure9am"},
        {21, "1100.1", "MSLPressure3pm"},
        {2, "19.1000000000000000001", "MinC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString file = editedPublished(QStringLiteral("range.csv"), [&](int line, const QString& text) {
            if (line != 13)
                return text;
            QStringList fields = text.split(QLatin1Char(','));
            fields[c.field] = QLatin1String(c.value);
            return fields.join(QLatin1Char(','));
        });
        const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, file);
        EXPECT_FALSE(r.result.ok());
        EXPECT_TRUE(r.result.text.contains(QStringLiteral("range.csv, line 13: the %1 value \"%2\"")
                                               .arg(QLatin1String(c.column), QLatin1String(c.value))))
            << r.result.text.toStdString();
        EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
    }

    const QString limits = editedPublished(QStringLiteral("limits.csv"), [](int line, const QString& text) {
        return line == 13
                   ? QStringLiteral(
                         ",2021-12-5,-60,60,2000,2000,24,WSW,500,12:18,-60,100,9,W,500,800,60,0,0,SW,0,1100")
                   : text;
    });
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, limits);
    ASSERT_TRUE(Done(r.result));
    const QVariantList stored = day(QStringLiteral("2021/12/05"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_DOUBLE_EQ(stored[0].toDouble(), -60);
    EXPECT_DOUBLE_EQ(stored[6].toDouble(), 1100);
    EXPECT_DOUBLE_EQ(stored[7].toDouble(), 2000);
}

// Days of another month than the one the file's title names are imported and told.
TEST_F(WeatherImportTest, DaysOfAnotherMonthThanTheTitleAreTold) {
    const QString file =
        editedPublished(QStringLiteral("other-months.csv"), [](int line, const QString& text) {
            if (line == 13)
                return QString(text).replace(QLatin1String("2021-12-5"), QStringLiteral("2021-11-30"));
            if (line == 20)
                return QString(text).replace(QLatin1String("2021-12-12"), QStringLiteral("2022-12-12"));
            return text;
        });
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, file);
    ASSERT_TRUE(Done(r.result));
    EXPECT_EQ(r.stored, 31);
    EXPECT_TRUE(r.result.text.contains(
        QLatin1String("2 day(s) of another month than the file's title (December 2021)")))
        << r.result.text.toStdString();
    EXPECT_TRUE(r.result.text.contains(QLatin1String("line 13 (2021/11/30)"))) << r.result.text.toStdString();
    EXPECT_TRUE(r.result.text.contains(QLatin1String("line 20 (2022/12/12)"))) << r.result.text.toStdString();
}

} // namespace
