#include "Schema.h"
#include "TKorvelODBConnect.h"
#include "TestHome.h"
#include "WeatherImport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class WeatherImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDSNLessConnection(true);
        db.setConnectionString(TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("weather"))));
        db.setConnected(true);
        TOdbcSession s(db);
        ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();
    }
    QVariantList day(const QString& date) {
        const auto rows = TOdbcSession(db).rows(
            QStringLiteral("SELECT MinC, MaxC, DirMaxWindGust, WindDir9am, WindSpeed9am, WindSpeed3pm, MSLPressure3pm, "
                           "Evaporation FROM weather WHERE Date = ?"),
            {date});
        return rows.size() == 1 ? rows[0] : QVariantList();
    }
    TKorvelODBConnect db;
};

TEST_F(WeatherImportTest, BureauFilesInEitherEncodingImportOnceEach) {
    for (const char* name : {"weather/IDCJDW5081.202112.csv", "weather/IDCJDW5081.202112.latin1-crlf.csv"}) {
        const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, TestHome::publishedData(QString::fromLatin1(name)));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.dayLines, 31) << name;
        EXPECT_EQ(r.unreadableDates, 0);
        if (QByteArray(name).contains("latin1")) {
            EXPECT_EQ(r.stored, 0);  // the same days again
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
    EXPECT_DOUBLE_EQ(first[7].toDouble(), 0.0);  // empty number
    const QVariantList calm = day(QStringLiteral("2021/12/23"));
    ASSERT_FALSE(calm.isEmpty());
    EXPECT_DOUBLE_EQ(calm[4].toDouble(), 0.0);  // "Calm"
    EXPECT_DOUBLE_EQ(calm[5].toDouble(), 19.0);
}

TEST_F(WeatherImportTest, ShortHeaderUnreadableDatesAndQuotesInTexts) {
    const WeatherImport::Result r = WeatherImport::ImportWeatherFile(db, TestHome::testData("import/weather_short_header.csv"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.dayLines, 3);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.unreadableDates, 1);
    EXPECT_TRUE(r.summary().contains(QLatin1String("1 line(s) with a date that could not be read")));
    const QVariantList first = day(QStringLiteral("2022/01/01"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first[3].toString(), QStringLiteral("O'Neil"));  // stored as written, bound
    EXPECT_DOUBLE_EQ(first[4].toDouble(), 0.0);                // "Calm"
    EXPECT_DOUBLE_EQ(first[5].toDouble(), 0.0);                // empty wind speed
    EXPECT_DOUBLE_EQ(first[6].toDouble(), 0.0);                // empty last field
    EXPECT_TRUE(r.statements[0].contains(QLatin1String("'O''Neil'")));  // the record is escaped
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
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.dayLines, 0);
    EXPECT_EQ(r.stored, 0);

    r = WeatherImport::ImportWeatherFile(db, TestHome::root() + QStringLiteral("/nosuch.csv"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("nosuch.csv")));
}

TEST_F(WeatherImportTest, RefusedDayRollsBackTheRun) {
    // A trigger stands in for a database that refuses a row half way through.
    ASSERT_TRUE(db.ExecDirect(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON weather WHEN NEW.Date = '2021/12/10' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                              false));
    const WeatherImport::Result r =
        WeatherImport::ImportWeatherFile(db, TestHome::publishedData(QStringLiteral("weather/IDCJDW5081.202112.csv")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String("line 18"))) << r.error.toStdString();
    EXPECT_EQ(db.GetIntValue(QStringLiteral("SELECT COUNT(*) FROM weather")), 0);
}

}  // namespace
