// A scheduled job and the desktop often run under different regional settings: a file converted
// by ohmix-cli under one LANG is imported by ohmix-cli under another and stores the days that
// were converted.
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliResult {
    int code = -1;
    QString err;
};

// ohmix-cli under the regional setting lang (LANG=<lang>.UTF-8, nothing that overrides it).
CliResult cliUnder(const char* lang, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_TIME", "LANGUAGE"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), QLatin1String(lang) + QStringLiteral(".UTF-8"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OHMIX_CLI_PATH), args);
    p.waitForFinished(60000);
    return CliResult{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

QStringList storedDays(const QString& database) {
    QStringList out;
    TOdbcSession s;
    if (!s.open(TestHome::sqliteConnectionString(database)))
        return out;
    s.query(QStringLiteral("SELECT pollDate, COUNT(*) FROM readings GROUP BY pollDate ORDER BY pollDate"), {},
            [&out](const QVariantList& row) {
                out << row[0].toString() + QLatin1Char(' ') + row[1].toString();
                return true;
            });
    return out;
}

TEST(ImportDayForms, ConvertedUnderOneRegionalSettingImportedUnderAnother) {
    const struct {
        const char* converted;
        const char* imported;
    } cases[] = {
        {"C", "en_AU"},     // "6 Jan 2024" was refused as not in the form d/M/yyyy
        {"en_AU", "C"},     // "6/1/2024" under a job without regional setting
        {"en_US", "en_AU"}, // "1/6/2024" was stored as 1 June
        {"en_AU", "en_US"}, {"de_DE", "ja_JP"}, {"sv_SE", "en_GB"}, {"ja_JP", "de_DE"},
    };
    const QString nem = TestHome::testData(QStringLiteral("import/nem12/weekend_weekday.csv"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("converted under ") + c.converted + ", imported under " + c.imported);
        const QString folder = TestHome::root() + QStringLiteral("/day-forms-%1").arg(++n);
        CliResult r =
            cliUnder(c.converted, {QStringLiteral("convert"), nem, QStringLiteral("--out"), folder});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();

        const QString database = TestHome::newDatabasePath(QStringLiteral("day-forms"));
        {
            TOdbcSession s;
            ASSERT_TRUE(s.open(TestHome::sqliteConnectionString(database)) && CreateMeterReadingsSchema(s));
        }
        r = cliUnder(c.imported,
                     {QStringLiteral("import"), folder + QStringLiteral("/weekend_weekday.nem.csv"),
                      QStringLiteral("--db"), database, QStringLiteral("--import-last-day"),
                      QStringLiteral("--no-backup"), QStringLiteral("--no-sql-record")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(storedDays(database), (QStringList{"2024/01/06 48", "2024/01/08 48"}));
    }
}

} // namespace
