#include "ShellTestSupport.h"
#include "TKorvelODBConnect.h"
#include "Utils.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ShellTest;

namespace {
const QString kProgramKey = QStringLiteral("Software\\Korvels\\Kilowise\\ohmix");
const QString kDataSources = QStringLiteral("Software\\ODBC\\ODBC.INI\\");

class UtilsStore : public ::testing::Test {
protected:
    void SetUp() override { resetStores(); }
    void TearDown() override { resetStores(); }
    Utils utils;
};
}  // namespace

// --- settings store -------------------------------------------------------------------------

TEST_F(UtilsStore, ProgramSettingsLiveInTheOhmixGroupWithOrWithoutTrailingBackslash) {
    EXPECT_TRUE(utils.WriteRegistryString(kProgramKey + QStringLiteral("\\"), QStringLiteral("Show Field Hints"), 0,
                                          QStringLiteral("False")));
    EXPECT_EQ(utils.ReadRegistryString(kProgramKey, QStringLiteral("Show Field Hints"), 0), QStringLiteral("False"));
    EXPECT_EQ(utils.ReadRegistryString(QStringLiteral("\\SOFTWARE\\korvels\\Kilowise\\ohmix"),
                                       QStringLiteral("Show Field Hints"), 0),
              QStringLiteral("False"));

    QSettings s(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    EXPECT_EQ(s.value(QStringLiteral("ohmix/Show Field Hints")).toString(), QStringLiteral("False"));
    EXPECT_TRUE(utils.RegistryKeyExists(kProgramKey, 0));
    EXPECT_FALSE(utils.RegistryKeyExists(kProgramKey + QStringLiteral("\\other"), 0));
}

TEST_F(UtilsStore, MissingValuesAndUnknownKeysReadEmptyAndUnknownKeysAreNotWritten) {
    EXPECT_EQ(utils.ReadRegistryString(kProgramKey, QStringLiteral("installed"), 0), QString());
    EXPECT_EQ(utils.ReadRegistryString(kDataSources + QStringLiteral("nothere"), QStringLiteral("database"), 0),
              QString());
    EXPECT_EQ(utils.ReadRegistryString(QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                                                      "Paths\\Excel.exe"),
                                       QStringLiteral("Path"), 1),
              QString());
    EXPECT_FALSE(utils.WriteRegistryString(QStringLiteral("Software\\Elsewhere"), QStringLiteral("x"), 0,
                                           QStringLiteral("1")));
    EXPECT_FALSE(utils.RegistryKeyExists(QStringLiteral("Software\\Elsewhere"), 0));
}

TEST_F(UtilsStore, EqualValueIsNotWrittenAgainInEitherStore) {
    struct Case {
        QString key;
        QString file;
    };
    const Case cases[] = {{kProgramKey, settingsFile()}, {kDataSources + QStringLiteral("ohmix"), TestHome::odbcIniPath()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ASSERT_TRUE(utils.WriteRegistryString(c.key, QStringLiteral("Timeout"), 0, QStringLiteral("1500")));
        ageFile(c.file);
        const QDateTime aged = modified(c.file);
        const QByteArray before = fileBytes(c.file);

        EXPECT_TRUE(utils.WriteRegistryString(c.key, QStringLiteral("Timeout"), 0, QStringLiteral("1500")));
        EXPECT_EQ(modified(c.file), aged);
        EXPECT_EQ(fileBytes(c.file), before);

        EXPECT_TRUE(utils.WriteRegistryString(c.key, QStringLiteral("Timeout"), 0, QStringLiteral("2000")));
        EXPECT_NE(modified(c.file), aged);
        EXPECT_EQ(utils.ReadRegistryString(c.key, QStringLiteral("Timeout"), 0), QStringLiteral("2000"));
    }
}

TEST_F(UtilsStore, ReadOrDefaultWritesTheDefaultOnlyWhenTheValueIsEmpty) {
    QString text;
    EXPECT_EQ(utils.ReadRegistryStringOrDefault(kProgramKey + QStringLiteral("\\"), QStringLiteral("Show Field Hints"),
                                                text, 0, QStringLiteral("True")),
              QStringLiteral("True"));
    EXPECT_EQ(text, QStringLiteral("True"));
    EXPECT_EQ(QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
                  .value(QStringLiteral("ohmix/Show Field Hints"))
                  .toString(),
              QStringLiteral("True"));

    utils.WriteRegistryString(kProgramKey, QStringLiteral("Show Field Hints"), 0, QStringLiteral("False"));
    EXPECT_EQ(utils.ReadRegistryStringOrDefault(kProgramKey, QStringLiteral("Show Field Hints"), text, 0,
                                                QStringLiteral("True")),
              QStringLiteral("False"));
}

TEST_F(UtilsStore, DataSourceValuesWrittenHereAreTheOnesTheDriverManagerConnectsWith) {
    const QString dbFile = TestHome::newDatabasePath(QStringLiteral("utils-dsn"));
    const QString key = kDataSources + QStringLiteral("utilsDsn");
    ASSERT_TRUE(utils.WriteRegistryString(kDataSources + QStringLiteral("ODBC Data Sources"),
                                          QStringLiteral("utilsDsn"), 0, TestHome::driverPath()));
    ASSERT_TRUE(utils.WriteRegistryString(key, QStringLiteral("database"), 0, dbFile));
    ASSERT_TRUE(utils.WriteRegistryString(key, QStringLiteral("driver"), 0, TestHome::driverPath()));
    ASSERT_TRUE(utils.WriteRegistryString(key, QStringLiteral("Description"), 0, QString()));
    EXPECT_TRUE(utils.RegistryKeyExists(key, 0));
    EXPECT_TRUE(fileBytes(TestHome::odbcIniPath()).contains("Description="));

    TOdbcSession session;
    ASSERT_TRUE(session.open(QStringLiteral("DSN=utilsDsn;"))) << session.lastError().toStdString();
    EXPECT_TRUE(session.exec(QStringLiteral("CREATE TABLE t(x INTEGER)")));
    session.close();
    EXPECT_TRUE(QFileInfo(dbFile).size() > 0) << "the data source did not open the file it names";
}

TEST_F(UtilsStore, DriverEntriesAreReadFromTheDriverList) {
    const QString driverKey = QStringLiteral("SOFTWARE\\ODBC\\ODBCINST.INI\\SQLite3 ODBC Driver");
    EXPECT_EQ(utils.ReadRegistryString(driverKey, QStringLiteral("Driver"), 1), TestHome::driverPath());
    EXPECT_TRUE(utils.RegistryKeyExists(driverKey, 1));
    const QString list = QStringLiteral("SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers");
    EXPECT_FALSE(utils.ReadRegistryString(list, QStringLiteral("SQLite3 ODBC Driver"), 1).isEmpty());
    EXPECT_TRUE(utils.ReadRegistryString(list, QStringLiteral("SQLite3"), 1).isEmpty());
    EXPECT_TRUE(utils.ReadRegistryString(list, QStringLiteral("sqlite3 odbc driver"), 1).isEmpty());
    EXPECT_FALSE(utils.RegistryKeyExists(QStringLiteral("SOFTWARE\\ODBC\\ODBCINST.INI\\No Such Driver"), 1));
}

TEST(UtilsSettingsRecord, StartsWithTheDataSourceDefaults) {
    Utils utils;
    const TSqlite& s = utils.settings();
    EXPECT_EQ(s.database, QString());
    EXPECT_EQ(s.FKSupport, QStringLiteral("0"));
    EXPECT_EQ(s.NoTXN, QStringLiteral("1"));
    EXPECT_EQ(s.SyncPragma, QStringLiteral("FULL"));
    EXPECT_EQ(s.Timeout, QStringLiteral("1500"));
    EXPECT_EQ(s.LongNames, QStringLiteral("0"));
}

// --- browser --------------------------------------------------------------------------------

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
}  // namespace

TEST(UtilsBrowser, OpensQuotedFilesAndWebPagesWithoutTheQuotes) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    Utils utils;
    utils.OpenInBrowser(QStringLiteral("\"/opt/ohmix app/help/index.htm\""));
    utils.OpenInBrowser(QStringLiteral("http://www.bom.gov.au/climate/data"));
    utils.OpenInBrowser(QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QStringLiteral("/opt/ohmix app/help/index.htm")));
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("http://www.bom.gov.au/climate/data")));
}

// --- texts and numbers ----------------------------------------------------------------------

TEST(UtilsText, EncodeSpacesReplacesEveryBlank) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("12 Smith St Newtown"), QStringLiteral("12%20Smith%20St%20Newtown")},
        {QStringLiteral("a  b"), QStringLiteral("a%20%20b")},
        {QStringLiteral(" lead"), QStringLiteral("%20lead")},
        {QStringLiteral("none"), QStringLiteral("none")},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Utils::EncodeSpaces(in), out) << in.toStdString();
        EXPECT_FALSE(Utils::EncodeSpaces(in).contains(QLatin1Char(' ')));
    }
}

TEST(UtilsText, SplitZeroFilledGivesZeroForEmptyPiecesAndNothingAfterATrailingSeparator) {
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("1,,3"), {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3")}},
        {QStringLiteral("1,2,"), {QStringLiteral("1"), QStringLiteral("2")}},
        {QStringLiteral(",5"), {QStringLiteral("0"), QStringLiteral("5")}},
        {QStringLiteral("7"), {QStringLiteral("7")}},
        {QString(), {}},
        {QStringLiteral(",,"), {QStringLiteral("0"), QStringLiteral("0")}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Utils::SplitZeroFilled(in, QLatin1Char(',')), out) << in.toStdString();
}

TEST(UtilsText, TextToFloatReadsTheLocaleNumberAndRejectsOthers) {
    QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
    EXPECT_DOUBLE_EQ(Utils::TextToFloat(QString()), 0.0);
    EXPECT_DOUBLE_EQ(Utils::TextToFloat(QStringLiteral("12.5")), 12.5);
    EXPECT_DOUBLE_EQ(Utils::TextToFloat(QStringLiteral(" -0.25 ")), -0.25);
    EXPECT_THROW(Utils::TextToFloat(QStringLiteral("12,5x")), ConversionError);
    EXPECT_THROW(Utils::TextToFloat(QStringLiteral("abc")), ConversionError);

    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_DOUBLE_EQ(Utils::TextToFloat(QStringLiteral("12,5")), 12.5);
    QLocale::setDefault(QLocale::system());
}

TEST(UtilsText, TextToBoolReadsWordsInAnyCaseAndNumbers) {
    const std::pair<QString, bool> cases[] = {
        {QString(), false},          {QStringLiteral("True"), true},  {QStringLiteral("TRUE"), true},
        {QStringLiteral("false"), false}, {QStringLiteral("1"), true},     {QStringLiteral("0"), false},
        {QStringLiteral("-1"), true},     {QStringLiteral("2"), true},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Utils::TextToBool(in), out) << in.toStdString();
    EXPECT_THROW(Utils::TextToBool(QStringLiteral("yes")), ConversionError);
    EXPECT_THROW(Utils::TextToBool(QStringLiteral("Tru")), ConversionError);
}

TEST(UtilsDates, MinutesBetweenIsWholeAndNeverNegative) {
    const QDateTime a(QDate(2021, 4, 3), QTime(23, 30));
    EXPECT_EQ(Utils::MinutesBetween(a, QDateTime(QDate(2021, 4, 4), QTime(0, 29, 59))), 59);
    EXPECT_EQ(Utils::MinutesBetween(QDateTime(QDate(2021, 4, 4), QTime(0, 30)), a), 60);
    // A whole day across the end of daylight saving (4 April 2021 in Sydney) is 1440 minutes.
    EXPECT_EQ(Utils::MinutesBetween(QDateTime(QDate(2021, 4, 3), QTime(12, 0)),
                                    QDateTime(QDate(2021, 4, 4), QTime(12, 0))),
              1440);
}

TEST(UtilsDates, MonthsBetweenListsTheMonthsAcrossTheYearEnd) {
    struct Case {
        QDate end, start;
        QStringList months;
    };
    const Case cases[] = {
        {QDate(2021, 2, 10), QDate(2020, 11, 20),
         {QStringLiteral("November"), QStringLiteral("December"), QStringLiteral("January"), QStringLiteral("February")}},
        {QDate(2021, 6, 1), QDate(2021, 3, 31),
         {QStringLiteral("March"), QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June")}},
        {QDate(2021, 1, 5), QDate(2020, 12, 5), {QStringLiteral("December"), QStringLiteral("January")}},
        {QDate(2021, 5, 30), QDate(2021, 5, 1), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::MonthsBetween(c.end, c.start), c.months) << c.start.toString().toStdString();
}

TEST(UtilsDates, MonthAndWeekdayNames) {
    EXPECT_EQ(Utils::MonthName(1, 0), QStringLiteral("January"));
    EXPECT_EQ(Utils::MonthName(9, 1), QStringLiteral("Sep"));
    EXPECT_EQ(Utils::MonthName(5, 1), QStringLiteral("May"));
    EXPECT_EQ(Utils::MonthName(5, 0), QStringLiteral("May"));
    EXPECT_EQ(Utils::MonthName(13, 0), QString());
    EXPECT_EQ(Utils::MonthName(0, 1), QString());
    EXPECT_EQ(Utils::WeekdayName(1, 0), QStringLiteral("Monday"));
    EXPECT_EQ(Utils::WeekdayName(7, 1), QStringLiteral("Sun"));
    EXPECT_EQ(Utils::WeekdayName(3, 1), QStringLiteral("Wed"));
    EXPECT_EQ(Utils::WeekdayName(8, 0), QString());
}

TEST(UtilsDates, MonthEndTextGivesTheLastDayOfTheMonth) {
    const std::pair<QDate, QString> cases[] = {
        {QDate(2012, 2, 14), QStringLiteral("2012/02/29")},
        {QDate(2100, 2, 1), QStringLiteral("2100/02/28")},
        {QDate(2021, 12, 31), QStringLiteral("2021/12/31")},
        {QDate(2021, 4, 1), QStringLiteral("2021/04/30")},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(Utils::MonthEndText(date), text);
}

TEST(UtilsMessages, ShowInfoShowsAnInformationBox) {
    MessageLog log;
    Utils::ShowInfo(QStringLiteral("Done.\r\nAll stored."), QStringLiteral("Import"));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].text, QStringLiteral("Done.\r\nAll stored."));
    EXPECT_EQ(log.messages[0].caption, QStringLiteral("Import"));
    EXPECT_EQ(log.messages[0].icon, MessageIcon::Information);
}

#include "test_Utils.moc"
