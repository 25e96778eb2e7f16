#include "core/Schema.h"
#include "solar/BomFetch.h"
#include "solar/SolarExposure.h"
#include "tests/solar/LocalHttpServer.h"
#include "tests/solar/SolarFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

using namespace SolarExposure;

namespace {

QByteArray page(const char* name) {
    QFile f(TestHome::testData(QStringLiteral("solar/") + QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// The day's value of a month (1 to 12) of a page that was read.
float value(const BomPage& p, int month, int day) {
    return p.months.at(month - 1).values.at(day - 1);
}

TEST(BomPage, FullYearIsReadWithStationLocationAndEveryDay) {
    const BomPageResult r = ParseBomPage(page("adelaide_2021.html"));
    ASSERT_TRUE(r.parsed) << r.result.text.toStdString();
    EXPECT_EQ(r.page.year, QStringLiteral("2021"));
    EXPECT_EQ(r.page.station, QStringLiteral("ADELAIDE (WEST TERRACE / NGAYIRDAPIRA)"));
    EXPECT_EQ(r.page.latitudeText, QStringLiteral("-34.93 Degrees"));
    EXPECT_EQ(r.page.longitudeText, QStringLiteral("138.58 Degrees"));
    EXPECT_EQ(r.page.elevationText, QStringLiteral("29 m"));
    ASSERT_EQ(r.page.months.size(), 12);
    for (const TSolarExMonth& m : r.page.months)
        EXPECT_EQ(m.values.size(), 31);
    EXPECT_FLOAT_EQ(value(r.page, 1, 1), 25.06f);
    EXPECT_FLOAT_EQ(value(r.page, 3, 31), 20.2f);
    EXPECT_FLOAT_EQ(value(r.page, 12, 31), 29.6f);
    // Days a month does not have ("notDay" cells) are 0; so is a day without an observation.
    for (int day : {29, 30, 31})
        EXPECT_EQ(value(r.page, 2, day), 0.0f) << "February " << day;
    EXPECT_EQ(value(r.page, 4, 31), 0.0f);
    EXPECT_EQ(value(r.page, 12, 30), 0.0f);
    // A whole number before a "notDay" cell stays itself (a text splice would make 28 into 280).
    EXPECT_FLOAT_EQ(value(r.page, 1, 31), 28.0f);
}

TEST(BomPage, PagesThatAreNotADailyExposureTableAreRefusedSayingWhy) {
    const struct {
        QByteArray bytes;
        MessageKind kind;
        const char* caption;
        const char* says;
    } cases[] = {
        {page("unavailable.html"), MessageKind::Information, "Data unavailable.",
         "Bureau of Meteorology reports \"Historical weather data temporarily unavailable\" Please try again "
         "in 30 "
         "minutes."},
        {page("no_table.html"), MessageKind::Error, "BOM Solar Exposure",
         "holds no table of daily solar exposure"},
        {page("half_year.html"), MessageKind::Error, "BOM Solar Exposure",
         "the row for day 1 has 6 cells where one per month (12) was expected"},
        {page("empty_year.html"), MessageKind::Error, "BOM Solar Exposure",
         "holds no solar exposure values for 2031 at ADELAIDE"},
        {QByteArray(), MessageKind::Error, "BOM Solar Exposure", "holds no table of daily solar exposure"},
        {page("adelaide_2021.html").replace("<th scope=\"row\">17</th>", "<th scope=\"row\">18</th>"),
         MessageKind::Error, "BOM Solar Exposure", "the row for day 18 follows day 16"},
        {page("adelaide_2021.html").replace("<td >25.06</td>", "<td >n/a</td>"), MessageKind::Error,
         "BOM Solar Exposure", "day 1 of January holds \"n/a\", not a number of megajoules"},
    };
    for (const auto& c : cases) {
        const BomPageResult r = ParseBomPage(c.bytes, QStringLiteral("http://example.invalid/page"));
        EXPECT_FALSE(r.parsed) << c.says;
        EXPECT_EQ(r.result.kind, c.kind) << c.says;
        EXPECT_EQ(r.result.caption, QLatin1String(c.caption));
        EXPECT_TRUE(r.result.text.contains(QLatin1String(c.says))) << r.result.text.toStdString();
        EXPECT_TRUE(r.page.months.isEmpty());
    }
}

TEST(BomPage, KilowattHoursAreMegajoulesOver3_58AndEveryMonthIsPlotted) {
    EXPECT_NEAR(MegajouleToKwh(25.06), 7.0, 1e-12);
    EXPECT_EQ(MegajouleToKwh(0), 0.0);
    EXPECT_EQ(UnitCaption(ExposureUnit::KilowattHour), QStringLiteral("Kilowatt hour"));
    EXPECT_EQ(UnitCaption(ExposureUnit::Megajoule), QStringLiteral("Megajoule"));

    const BomPageResult r = ParseBomPage(page("adelaide_2021.html"));
    ASSERT_TRUE(r.parsed);
    const QList<QList<ChartPoint>> all = AllMonthsPoints(r.page.months, ExposureUnit::KilowattHour);
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all[0].size(), 31);
    EXPECT_EQ(all[0][0].label, QStringLiteral("1"));
    EXPECT_NEAR(all[0][0].value, 7.0, 1e-6);
    const QList<ChartPoint> february = MonthPoints(r.page.months[1], ExposureUnit::Megajoule);
    ASSERT_EQ(february.size(), 31);
    EXPECT_EQ(february[30].label, QStringLiteral("31"));
    EXPECT_EQ(february[30].value, 0.0);
    EXPECT_EQ(MonthSeriesTitle(0), QStringLiteral("Jan"));
    EXPECT_EQ(MonthSeriesTitle(11), QStringLiteral("Dec"));
    EXPECT_TRUE(AllMonthsPoints({}, ExposureUnit::Megajoule).isEmpty());
}

class BomFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        server.serve(QStringLiteral("/jsp/ncc/cdio/weatherData/av"), {200, page("adelaide_2021.html")});
        server.serve(QStringLiteral("/unavailable"), {200, page("unavailable.html")});
        server.serve(QStringLiteral("/error-page"), {200, page("no_table.html")});
        server.serve(QStringLiteral("/broken"), {500, "<html>Internal error</html>"});
        server.serve(QStringLiteral("/silent"), {200, {}, true});
    }
    QString stationAddress() const {
        return server.url(
            QStringLiteral("/jsp/ncc/cdio/weatherData/av?p_nccObsCode=193&p_display_type=dailyDataFile&"
                           "p_startYear=2021&p_c=-106013254&p_stn_num=023000"));
    }
    LocalHttpServer server;
};

TEST_F(BomFetchTest, AStoredPageIsFetchedFromTheLocalServerAndKept) {
    ExposureState state;
    EXPECT_FALSE(state.fetched());
    const BomPageResult r = FetchBomPage(stationAddress(), 5000);
    ASSERT_TRUE(r.parsed) << r.result.text.toStdString();
    EXPECT_TRUE(state.take(r).text.isEmpty());
    ASSERT_TRUE(state.fetched());
    EXPECT_EQ(state.page->year, QStringLiteral("2021"));
    EXPECT_FLOAT_EQ(state.months()[0].values[0], 25.06f);
    EXPECT_EQ(server.requests(), 1);
}

// Whatever goes wrong, the message says so and the page read before stays as it was.
TEST_F(BomFetchTest, FailedFetchesTellWhyAndChangeNothingKept) {
    ExposureState state;
    ASSERT_TRUE(state.take(FetchBomPage(stationAddress(), 5000)).text.isEmpty());
    const struct {
        QString address;
        int timeoutMs;
        const char* says;
    } cases[] = {
        {server.url(QStringLiteral("/nosuchpage")), 5000, "The site answered 404"},
        {server.url(QStringLiteral("/broken")), 5000, "The site answered 500"},
        {server.url(QStringLiteral("/silent")), 300, "did not answer within 0.3 seconds"},
        {server.url(QStringLiteral("/unavailable")), 5000, "temporarily unavailable"},
        {server.url(QStringLiteral("/error-page")), 5000, "holds no table of daily solar exposure"},
    };
    for (const auto& c : cases) {
        const TResult told = state.take(FetchBomPage(c.address, c.timeoutMs));
        EXPECT_TRUE(told.text.contains(QLatin1String(c.says))) << told.text.toStdString();
        ASSERT_TRUE(state.fetched());
        EXPECT_EQ(state.page->station, QStringLiteral("ADELAIDE (WEST TERRACE / NGAYIRDAPIRA)"));
        EXPECT_FLOAT_EQ(state.months()[0].values[0], 25.06f);
    }
    const TResult notFound = FetchBomPage(server.url(QStringLiteral("/nosuchpage"))).result;
    EXPECT_TRUE(notFound.text.startsWith(
        QLatin1String("Could not get data, ensure you are connected to the internet and try again")));
    EXPECT_EQ(notFound.kind, MessageKind::Error);
}

// What the tester saw: a server sending a byte a second ran 44 s under a 5 s limit, and a failed
// decompression was told as "The site answered 200 OK.". One deadline holds for the whole fetch,
// and the message gives the real reason.
TEST_F(BomFetchTest, OneDeadlineHoldsForTheWholeFetchAndTheRealReasonIsTold) {
    server.serve(QStringLiteral("/trickle"), {200, page("adelaide_2021.html"), false, {}, 200});
    const BomPageResult slow = FetchBomPage(server.url(QStringLiteral("/trickle")), 1500);
    EXPECT_FALSE(slow.parsed);
    EXPECT_TRUE(slow.result.text.contains(QLatin1String("within 1.5 seconds")))
        << slow.result.text.toStdString();

    server.serve(QStringLiteral("/gzip"),
                 {200, "this is not gzip data", false, "Content-Encoding: gzip\r\n"});
    const BomPageResult packed = FetchBomPage(server.url(QStringLiteral("/gzip")), 5000);
    EXPECT_FALSE(packed.parsed);
    EXPECT_FALSE(packed.result.text.contains(QLatin1String("answered 200")))
        << packed.result.text.toStdString();
    EXPECT_TRUE(packed.result.text.contains(QLatin1String("decompress"), Qt::CaseInsensitive))
        << packed.result.text.toStdString();
}

// A Cancel while the fetch waits (the window's Cancel button calls abort) ends it at once.
TEST_F(BomFetchTest, ACancelWhileTheFetchWaitsEndsIt) {
    TBomFetch fetch;
    QTimer::singleShot(100, &fetch, &TBomFetch::abort);
    const BomPageResult r = fetch.fetch(server.url(QStringLiteral("/silent")));
    EXPECT_FALSE(r.parsed);
    EXPECT_TRUE(r.result.text.contains(QLatin1String("The request was cancelled.")))
        << r.result.text.toStdString();
    EXPECT_FALSE(fetch.isRunning());
}

TEST_F(BomFetchTest, OnlyHttpAndHttpsAddressesAreFetched) {
    const int before = server.requests();
    for (const QString& address :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/av"), QStringLiteral(""),
          QStringLiteral("javascript:alert(1)"), QStringLiteral("/jsp/ncc/cdio/weatherData/av"),
          QStringLiteral("http://")}) {
        TBomFetch fetch;
        EXPECT_FALSE(fetch.start(address)) << address.toStdString();
        EXPECT_FALSE(fetch.result().parsed);
        EXPECT_TRUE(
            fetch.result().result.text.contains(QLatin1String("only addresses that begin with http:// or "
                                                              "https:// are fetched")));
    }
    EXPECT_EQ(server.requests(), before);
    EXPECT_TRUE(TBomFetch::CheckAddress(QStringLiteral("https://example.invalid/av?p_stn_num=023000")).ok());
}

TEST_F(BomFetchTest, AbortingARunningFetchReportsItAndKeepsNothing) {
    TBomFetch fetch;
    ASSERT_TRUE(fetch.start(server.url(QStringLiteral("/silent"))));
    EXPECT_TRUE(fetch.isRunning());
    bool finished = false;
    QObject::connect(&fetch, &TBomFetch::finished, [&finished] { finished = true; });
    fetch.abort();
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(fetch.isRunning());
    EXPECT_FALSE(fetch.result().parsed);
    EXPECT_TRUE(fetch.result().result.text.contains(QLatin1String("cancelled")));
}

using StationTest = SolarDatabaseTest;

TEST_F(StationTest, StationsAreSavedOnceByAddressListedByNameLinkedAndDeleted) {
    const QString adelaide = QStringLiteral("http://127.0.0.1/av?p_startYear=2021&p_stn_num=023000");
    const QString hill = QStringLiteral("http://127.0.0.1/av?p_stn_num=023013';DROP TABLE bomUrl;--");
    EXPECT_TRUE(SaveStation(db, adelaide, QStringLiteral("ADELAIDE (WEST TERRACE)")).ok());
    EXPECT_TRUE(SaveStation(db, hill, QStringLiteral("O'HALLORAN HILL")).ok());
    const TResult again = SaveStation(db, adelaide, QStringLiteral("another name"));
    EXPECT_EQ(again.text, QStringLiteral("This address is saved already."));
    EXPECT_TRUE(SaveStation(db, QStringLiteral("  "), QStringLiteral("x")).failed());

    const QList<BomStation> stations = ListStations(db).stations;
    ASSERT_EQ(stations.size(), 2);
    EXPECT_EQ(stations[0].station, QStringLiteral("ADELAIDE (WEST TERRACE)"));
    EXPECT_EQ(stations[1].station, QStringLiteral("O'HALLORAN HILL"));
    EXPECT_EQ(stations[1].url, hill); // stored as typed, as a bound value
    EXPECT_EQ(stations[0].meterId, -1);

    ASSERT_TRUE(LinkStation(db, stations[1].id, 7).ok());
    EXPECT_EQ(StationByUrl(db, hill)->meterId, 7);
    ASSERT_TRUE(BreakStationLink(db, stations[1].id).ok());
    EXPECT_EQ(StationById(db, stations[1].id)->meterId, -1);

    ASSERT_TRUE(DeleteStation(db, stations[0].id).ok());
    EXPECT_FALSE(StationByUrl(db, adelaide).has_value());
    EXPECT_EQ(ListStations(db).stations.size(), 1);
}

TEST(MonthExport, DaysOfALeapFebruaryAreSummedForTheMeterOnly) {
    TKorvelODBConnect meterDb;
    meterDb.setDSNLessConnection(true);
    meterDb.setConnectionString(
        TestHome::sqliteConnectionString(TestHome::newDatabasePath(QStringLiteral("meter"))));
    meterDb.setConnected(true);
    {
        TOdbcSession s(meterDb);
        ASSERT_TRUE(CreateMeterReadingsSchema(s)) << s.lastError().toStdString();
    }
    const struct {
        int meter;
        const char* day;
        double solar;
    } rows[] = {{1, "2024/02/01", 1.25}, {1, "2024/02/01", 0.75}, {1, "2024/02/29", 1.5},
                {2, "2024/02/10", 9.0},  {1, "2024/03/01", 4.0},  {1, "2024/01/31", 4.0}};
    for (const auto& r : rows)
        ASSERT_TRUE(meterDb.ExecParams(
            QStringLiteral("INSERT INTO readings(meterId, periodId, pollDate, pollTime, kwh, "
                           "solarPart) VALUES(?, 1, ?, '10:00', 0, ?)"),
            {r.meter, QString::fromLatin1(r.day), r.solar}));
    MonthExport exported;
    ASSERT_TRUE(ReadMonthExport(meterDb, 1, 2024, 2, exported).ok());
    ASSERT_EQ(exported.days.size(), 29);
    EXPECT_DOUBLE_EQ(exported.days[0], 2.0);
    EXPECT_DOUBLE_EQ(exported.days[28], 1.5);
    EXPECT_DOUBLE_EQ(exported.days[9], 0.0);
    EXPECT_DOUBLE_EQ(exported.total, 3.5);
    EXPECT_EQ(MonthExportStatus(2024, 2, exported.total),
              QStringLiteral("Solar Export for February, 2024 is 3.50kWh's"));
}

} // namespace
