#include "core/DataSources.h"
#include "core/Settings.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ShellTest;

namespace {
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { resetStores(); }
    void TearDown() override { resetStores(); }
    Settings settings;
};

QString storedValue(const QString& name) {
    return QSettings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"))
        .value(QStringLiteral("ohmix/") + name)
        .toString();
}
} // namespace

// --- program settings -----------------------------------------------------------------------

TEST_F(SettingsStore, ValuesLiveInTheOhmixGroupUnderTheirEarlierNames) {
    EXPECT_TRUE(settings.SetShowFieldHints(false));
    EXPECT_TRUE(settings.SetShowGstInclusive(true));
    EXPECT_TRUE(settings.SetInstalled());
    EXPECT_TRUE(settings.SetPeakTimesAndTariff(14, 46, QStringLiteral("EA025")));
    const std::pair<const char*, const char*> stored[] = {
        {"Show Field Hints", "False"},
        {"Show GST Inclusive", "True"},
        {"installed", "1"},
        {"startPeak", "14"},
        {"endPeak", "46"},
        {"Tarrif", "EA025"},
    };
    for (const auto& [name, text] : stored)
        EXPECT_EQ(storedValue(QLatin1String(name)), QLatin1String(text)) << name;

    const Settings other;
    EXPECT_FALSE(Settings().ShowFieldHints().value);
    EXPECT_TRUE(other.ShowGstInclusive().value);
    EXPECT_TRUE(other.Installed());
    EXPECT_EQ(other.StartPeak(), 14);
    EXPECT_EQ(other.EndPeak(), 46);
    EXPECT_EQ(other.Tariff(), QStringLiteral("EA025"));
}

TEST_F(SettingsStore, MissingValuesReadAsTheirDefaults) {
    EXPECT_FALSE(settings.Installed());
    EXPECT_EQ(settings.Text(Settings::InstalledName), QString());
    const Settings::Flag gst = settings.ShowGstInclusive();
    EXPECT_TRUE(gst.value && gst.readable);
    EXPECT_EQ(storedValue(Settings::ShowGstInclusiveName), QString()) << "the GST default is not written";
    EXPECT_EQ(settings.StartPeak(), -1);
    EXPECT_EQ(settings.EndPeak(), -1);
    EXPECT_EQ(settings.Tariff(), QString());
}

TEST_F(SettingsStore, FieldHintsDefaultIsWrittenOnlyWhenTheValueIsEmpty) {
    const Settings::Flag first = settings.ShowFieldHints();
    EXPECT_TRUE(first.value);
    EXPECT_EQ(first.text, QStringLiteral("True"));
    EXPECT_EQ(storedValue(Settings::ShowFieldHintsName), QStringLiteral("True"));

    settings.SetShowFieldHints(false);
    EXPECT_FALSE(settings.ShowFieldHints().value);
    EXPECT_EQ(storedValue(Settings::ShowFieldHintsName), QStringLiteral("False"));
}

TEST_F(SettingsStore, FlagsReadWordsInAnyCaseAndNumbersAndNameWhatTheyCannotRead) {
    struct Case {
        const char* stored;
        bool value, readable;
    };
    const Case cases[] = {
        {"True", true, true}, {"FALSE", false, true}, {"0", false, true},       {"-1", true, true},
        {"1", true, true},    {"yes", true, false},   {"perhaps", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.SetText(Settings::ShowGstInclusiveName, QLatin1String(c.stored));
        const Settings::Flag f = settings.ShowGstInclusive();
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.readable, c.readable);
        EXPECT_EQ(f.text, QLatin1String(c.stored));
        EXPECT_EQ(storedValue(Settings::ShowGstInclusiveName), QLatin1String(c.stored))
            << "an unreadable value is kept";
    }
}

TEST_F(SettingsStore, PeakTimesOutsideTheDayOrNotNumbersReadAsUnset) {
    const std::pair<const char*, int> cases[] = {{"0", 0},   {"48", 48}, {" 20 ", 20},
                                                 {"49", -1}, {"-1", -1}, {"7am", -1}};
    for (const auto& [stored, boundary] : cases) {
        settings.SetText(Settings::StartPeakName, QLatin1String(stored));
        EXPECT_EQ(settings.StartPeak(), boundary) << stored;
    }
}

TEST_F(SettingsStore, AHandEditedValueWithCommasReadsAsOneText) {
    QSettings s(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    s.setValue(QStringLiteral("ohmix/Tarrif"), QStringList{QStringLiteral("EA025"), QStringLiteral("peak")});
    s.sync();
    EXPECT_EQ(settings.Tariff(), QStringLiteral("EA025,peak"));
}

TEST_F(SettingsStore, EqualValueIsNotWrittenAgainInEitherStore) {
    struct Case {
        const char* what;
        QString file;
        std::function<bool(const QString&)> write;
        std::function<QString()> read;
    };
    const Case cases[] = {
        {"settings", settingsFile(),
         [this](const QString& t) { return settings.SetText(QStringLiteral("Timeout"), t); },
         [this] { return settings.Text(QStringLiteral("Timeout")); }},
        {"data source", TestHome::odbcIniPath(),
         [](const QString& t) {
             return DataSources::SetValue(QStringLiteral("ohmix"), QStringLiteral("Timeout"), t);
         },
         [] { return DataSources::Value(QStringLiteral("ohmix"), QStringLiteral("Timeout")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.write(QStringLiteral("1500")));
        ageFile(c.file);
        const QDateTime aged = modified(c.file);
        const QByteArray before = fileBytes(c.file);

        EXPECT_TRUE(c.write(QStringLiteral("1500")));
        EXPECT_EQ(modified(c.file), aged);
        EXPECT_EQ(fileBytes(c.file), before);

        EXPECT_TRUE(c.write(QStringLiteral("2000")));
        EXPECT_NE(modified(c.file), aged);
        EXPECT_EQ(c.read(), QStringLiteral("2000"));
    }
}

// --- data sources and the driver ------------------------------------------------------------

TEST_F(SettingsStore, MissingDataSourceValuesReadEmpty) {
    EXPECT_EQ(DataSources::Value(QStringLiteral("nothere"), QStringLiteral("database")), QString());
    EXPECT_FALSE(DataSources::Exists(QStringLiteral("nothere")));
    EXPECT_FALSE(DataSources::UsingSample());
}

TEST_F(SettingsStore, DataSourceValuesWrittenHereAreTheOnesTheDriverManagerConnectsWith) {
    const QString dbFile = TestHome::newDatabaseFile(QStringLiteral("settings-dsn"));
    const TResult written =
        DataSources::WriteDataSource(QStringLiteral("settingsDsn"), dbFile, TestHome::driverPath(),
                                     QStringLiteral("0"), DataSources::TSqlite());
    ASSERT_TRUE(written.ok()) << written.text.toStdString();
    EXPECT_TRUE(DataSources::Exists(QStringLiteral("settingsdsn")))
        << "names are matched without letter case";
    EXPECT_TRUE(fileBytes(TestHome::odbcIniPath()).contains("Description="));

    TOdbcSession session;
    ASSERT_TRUE(session.open(QStringLiteral("DSN=settingsDsn;"))) << session.lastError().toStdString();
    EXPECT_TRUE(session.exec(QStringLiteral("CREATE TABLE t(x INTEGER)")));
    session.close();
    EXPECT_TRUE(QFileInfo(dbFile).size() > 0) << "the data source did not open the file it names";
}

TEST_F(SettingsStore, TheDriverCountsOnlyUnderItsExactName) {
    EXPECT_TRUE(DataSources::SqliteDriverInstalled());
    EXPECT_EQ(DataSources::DriverPath(), TestHome::driverPath());
    unregisterSqliteDriver();
    EXPECT_FALSE(DataSources::SqliteDriverInstalled())
        << "the same library under the name \"SQLite3\" does not count";
    EXPECT_EQ(DataSources::DriverPath(), QString());
}

TEST(DataSourceRecord, StartsWithTheDataSourceDefaults) {
    const DataSources::TSqlite s;
    EXPECT_EQ(s.database, QString());
    EXPECT_EQ(s.FKSupport, QStringLiteral("0"));
    EXPECT_EQ(s.NoTXN, QStringLiteral("1"));
    EXPECT_EQ(s.SyncPragma, QStringLiteral("FULL"));
    EXPECT_EQ(s.Timeout, QStringLiteral("1500"));
    EXPECT_EQ(s.LongNames, QStringLiteral("0"));
}
