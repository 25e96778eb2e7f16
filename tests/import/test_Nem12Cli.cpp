// ohmix-cli convert: the summary it prints, its options, and the window's messages on bad input.
#include "import/ImportFile.h"
#include "import/Nem12Value.h"
#include "tests/import/Nem12TestSupport.h"
#include "tests/support/CliRunner.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace Nem12Test;

namespace {

CliRun convert(const QStringList& args) {
    return cli(QStringList{QStringLiteral("convert")} + args);
}

QStringList outLines(const CliRun& r) {
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString shared(const char* name) {
    return TestHome::publishedData(QStringLiteral("nem12/") + QLatin1String(name));
}
QString fixture(const char* name) {
    return TestHome::testData(QStringLiteral("import/nem12/") + QLatin1String(name));
}

QString kwh(double value) {
    return QString::fromStdString(
        Nem12Value::KwhText(int64_t(std::llround(value * Nem12Value::kUnitsPerKwh))));
}

TEST(Nem12Cli, SummaryOfTheConvertedNmiAndTheDefaultFolder) {
    const QString nem = shared("Example_NEM12_multiple_meters.csv");
    const CliRun r = convert({nem});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const FileValues v = valuesOfNmi(nem, QStringLiteral("NCDE001111"));
    double general = 0, controlled = 0, solar = 0;
    for (const auto& day : v.days)
        for (int h = 0; h < 48; ++h) {
            general += day[General][size_t(h)];
            controlled += day[ControlledLoad][size_t(h)];
            solar += day[Solar][size_t(h)];
        }
    const QString output =
        TestHome::appFolder() + QStringLiteral("/meter_data/CSV_Exported/") + ImportFile::OutputName(nem);
    const QStringList lines = outLines(r);
    for (const QString& want :
         {QStringLiteral("Import file: ") + output, QStringLiteral("NMI: NCDE001111"),
          QStringLiteral("Days: %1 (2003/12/04 to 2003/12/05)").arg(v.days.size()),
          QStringLiteral("Intervals: %1").arg(v.days.size() * 48), QStringLiteral("Peak kWh: 0"),
          QStringLiteral("Shoulder kWh: 0"), QStringLiteral("Off peak kWh: ") + kwh(general),
          QStringLiteral("Controlled load kWh: ") + kwh(controlled),
          QStringLiteral("Solar kWh: ") + kwh(solar), QStringLiteral("Intervals not actual: 0"),
          QStringLiteral("NMIs left out: NDDD001888")})
        EXPECT_TRUE(lines.contains(want)) << want.toStdString() << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("NDDD001888 was left out"))) << r.err.toStdString();
    // Without cycle dates the cycle is the file's span.
    const QStringList written = crlfLines(output);
    ASSERT_GT(written.size(), 4);
    EXPECT_EQ(written[2], QStringLiteral("Status=0,0,0,2003/12/04,2003/12/05,,,,,"));
}

TEST(Nem12Cli, TariffDatesAndFolderOptions) {
    const QString folder = newOutputFolder();
    const CliRun r = convert({fixture("weekend_weekday.csv"),
                              "--peak-start",
                              "14",
                              "--peak-end",
                              "46",
                              "--shoulder-start",
                              "28",
                              "--shoulder-end",
                              "40",
                              "--offpeak-start",
                              "46",
                              "--offpeak-end",
                              "14",
                              "--cycle-from",
                              "2024-01-01",
                              "--cycle-to",
                              "2024/01/31",
                              "--rate1-from",
                              "2024/01/05",
                              "--rate1-to",
                              "2024/01/09",
                              "--out",
                              folder});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Interval n holds n kWh; Monday: peak 15..28 and 41..46, shoulder 29..40; Saturday all off peak.
    int peak = 0, shoulder = 0;
    for (int n = 1; n <= 48; ++n) {
        if (n > 28 && n <= 40)
            shoulder += n;
        else if (n > 14 && n <= 46)
            peak += n;
    }
    const int offPeak = 2 * (48 * 49 / 2) - peak - shoulder;
    const QStringList lines = outLines(r);
    EXPECT_TRUE(lines.contains(QStringLiteral("Peak kWh: %1").arg(peak))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Shoulder kWh: %1").arg(shoulder))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Off peak kWh: %1").arg(offPeak))) << r.out.toStdString();
    const QStringList written = crlfLines(folder + QStringLiteral("/weekend_weekday.nem.csv"));
    ASSERT_GT(written.size(), 4);
    EXPECT_EQ(written[2], QStringLiteral("Status=0,-1,0,2024/01/01,2024/01/31,2024/01/05,2024/01/09,,,"));
    EXPECT_EQ(written[3], QStringLiteral("Single Rate=0"));

    // Dual rate without peak times: peak all day as the dialog sets it, weekends included.
    const CliRun dual = convert({fixture("weekend_weekday.csv"), "--dual-rate", "--out", newOutputFolder()});
    ASSERT_EQ(dual.code, 0) << dual.err.toStdString();
    EXPECT_TRUE(outLines(dual).contains(QStringLiteral("Peak kWh: %1").arg(2 * 48 * 49 / 2)))
        << dual.out.toStdString();
}

// Without tariff options the conversion takes the peak times the conversion dialog stored, as the
// dialog opens with them, and the summary says which times it used.
TEST(Nem12Cli, TariffTimesNotGivenAreThoseTheDialogStored) {
    QSettings settings(QStringLiteral("Korvels"), QStringLiteral("Kilowise"));
    auto sumOf = [](int from, int to) { return (to * (to + 1) - from * (from + 1)) / 2; }; // from < n <= to
    const struct {
        const char* what;
        std::optional<QString> startPeak, endPeak; // the stored values; none: absent
        QStringList options;
        const char* source;
        const char* peak;
        const char* shoulder;
        int peakKwh; // interval n holds n kWh; a Monday and a Saturday
    } cases[] = {
        {"stored times",
         "14",
         "46",
         {},
         "the peak times stored by the conversion dialog",
         "14 to 46 (07:00 to 23:00)",
         "none",
         sumOf(14, 46)},
        {"stored and given",
         "14",
         "46",
         {"--peak-end", "40", "--shoulder-start", "28", "--shoulder-end", "34"},
         "the peak times stored by the conversion dialog and the options given",
         "14 to 40 (07:00 to 20:00)",
         "28 to 34 (14:00 to 17:00)",
         sumOf(14, 28) + sumOf(34, 40)},
        {"given, nothing stored",
         std::nullopt,
         std::nullopt,
         {"--peak-start", "15", "--peak-end", "16"},
         "from the options given",
         "15 to 16 (07:30 to 08:00)",
         "none",
         16},
        {"dual rate over stored times",
         "14",
         "46",
         {"--dual-rate"},
         "from the options given",
         "0 to 48 (00:00 to 24:00)",
         "none",
         2 * sumOf(0, 48)},
        {"nothing stored",
         std::nullopt,
         std::nullopt,
         {},
         "none given and none stored by the conversion dialog, so every interval is off peak",
         "none",
         "none",
         0},
        {"the dialog saved without peak times",
         "-1",
         "-1",
         {},
         "none given and none stored by the conversion dialog, so every interval is off peak",
         "none",
         "none",
         0},
        {"a stored value out of range",
         "14",
         "60",
         {},
         "the peak times stored by the conversion dialog",
         "none",
         "none",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.remove(QStringLiteral("ohmix/startPeak"));
        settings.remove(QStringLiteral("ohmix/endPeak"));
        if (c.startPeak)
            settings.setValue(QStringLiteral("ohmix/startPeak"), *c.startPeak);
        if (c.endPeak)
            settings.setValue(QStringLiteral("ohmix/endPeak"), *c.endPeak);
        settings.sync();
        const CliRun r =
            convert(QStringList{fixture("weekend_weekday.csv"), "--out", newOutputFolder()} + c.options);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = outLines(r);
        for (const QString& want : {QStringLiteral("Tariff times: ") + QLatin1String(c.source),
                                    QStringLiteral("Peak period: ") + QLatin1String(c.peak),
                                    QStringLiteral("Shoulder period: ") + QLatin1String(c.shoulder),
                                    QStringLiteral("Peak kWh: %1").arg(c.peakKwh)})
            EXPECT_TRUE(lines.contains(want)) << want.toStdString() << "\n" << r.out.toStdString();
    }
    settings.remove(QStringLiteral("ohmix/startPeak"));
    settings.remove(QStringLiteral("ohmix/endPeak"));
}

TEST(Nem12Cli, PicksTheNmiAsked) {
    const QString nem = shared("Example_NEM12_multiple_meters.csv");
    const CliRun other = convert({nem, "--nmi", "NDDD001888", "--out", newOutputFolder()});
    EXPECT_EQ(other.code, 1);
    EXPECT_TRUE(other.err.contains(QLatin1String("NDDD001888"))) << other.err.toStdString();
    const CliRun first = convert({nem, "--nmi", "NCDE001111", "--out", newOutputFolder()});
    EXPECT_EQ(first.code, 0);
    EXPECT_TRUE(outLines(first).contains(QStringLiteral("NMI: NCDE001111")));
}

TEST(Nem12Cli, BadInputExitsWithTheWindowsMessage) {
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{shared("invalid/Example_empty_file.csv")},
         1,
         "Bad NEM12 Format.: The file \"Example_empty_file.csv\" is empty"},
        {{shared("Example_NEM13_consumption_data.csv")}, 1, "is a NEM13 file"},
        {{fixture("invalid_date.csv")}, 1, "Invalid Date Error: The date [ 2024/02/31 ]"},
        {{fixture("weekend_weekday.csv"), "--cycle-from", "2024/01/01"},
         1,
         "Read cycle dates required.: Please select the cycle From and To dates shown on your bill."},
        {{fixture("weekend_weekday.csv"), "--rate2-to", "2024/01/20"},
         1,
         "Rate change 2 dates required.: Please select the 2nd rate change From and To dates shown on your "
         "bill."},
        {{fixture("weekend_weekday.csv"), "--peak-start", "49"},
         2,
         "--peak-start needs a number of half-hours"},
        {{fixture("weekend_weekday.csv"), "--cycle-to", "31/01/2024"},
         2,
         "--cycle-to needs a date YYYY/MM/DD"},
        {{fixture("weekend_weekday.csv"), "--colour"}, 2, "unknown option --colour"},
        {{}, 2, "name the NEM12 file"},
    };
    for (const auto& c : cases) {
        const QString folder = newOutputFolder();
        const CliRun r = convert(c.args + QStringList{"--out", folder});
        EXPECT_EQ(r.code, c.exitCode) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(filesIn(folder).isEmpty()) << c.says;
    }
}

QString writeNem(const QByteArray& content) {
    const QString path = newOutputFolder() + QStringLiteral("/built.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

QByteArray dayRecord(const char* date, const char* value) {
    QByteArrayList values;
    for (int i = 0; i < 48; ++i)
        values << value;
    return "300," + QByteArray(date) + "," + values.join(',') + ",A,,,\r\n";
}

// A blank line no longer ends the data with a summary that looks complete; cycle dates that cover
// part of the file convert that part and say how many days were left out.
TEST(Nem12Cli, SummaryCountsEveryDayAndTheDaysOutsideTheCycle) {
    const QByteArray head = "100,NEM12,202401100000,MDA1,Ret1\r\n200,6001000001,E1,1,E1,N1,MTR1,kWh,30,\r\n";
    const QString nem = writeNem(head + dayRecord("20240108", "1") + "\r\n" + dayRecord("20240109", "2") +
                                 "  \r\n" + dayRecord("20240110", "3") + "900\r\n");
    const CliRun all = convert({nem, "--out", newOutputFolder()});
    ASSERT_EQ(all.code, 0) << all.err.toStdString();
    EXPECT_TRUE(outLines(all).contains(QStringLiteral("Days: 3 (2024/01/08 to 2024/01/10)")))
        << all.out.toStdString();
    EXPECT_TRUE(outLines(all).contains(QStringLiteral("Off peak kWh: %1").arg(48 * 6)))
        << all.out.toStdString();

    const CliRun part =
        convert({nem, "--cycle-from", "2024/01/09", "--cycle-to", "2024/02/08", "--out", newOutputFolder()});
    ASSERT_EQ(part.code, 0) << part.err.toStdString();
    const QStringList lines = outLines(part);
    EXPECT_TRUE(lines.contains(QStringLiteral("Days: 2 (2024/01/09 to 2024/01/10)")))
        << part.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Days outside the read cycle (not converted): 1")))
        << part.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Off peak kWh: %1").arg(48 * 5))) << part.out.toStdString();
    EXPECT_TRUE(
        part.err.contains(QLatin1String("1 day(s) of the file \"built.csv\" fall outside the read cycle")))
        << part.err.toStdString();
}

// What the command prints of a file carries no control character of it to the terminal and
// quotes at most 80 characters of a field.
TEST(Nem12Cli, FileTextReachesTheTerminalShortAndWithoutControlCharacters) {
    const QByteArray head = "100,NEM12,202401100000,MDA1,Ret1\r\n";
    const struct {
        QByteArray content;
        const char* says;
    } cases[] = {
        {head + "200,6001000001,E1,1,E1,N1,MTR1,\x1b]0;title\x07kWh,30,\r\n" + dayRecord("20240108", "1"),
         "unit of measure \"\\x1b]0;title\\x07kWh\""},
        {head + "200,6001\x1b[31m,E1,1,E1,N1,MTR1,kWh,30,\r\n" + dayRecord("20240108", "1"),
         "the NMI \"6001\\x1b[31m\""},
        {head + "200,6001000001,E1,1,E1,N1,MTR1,kWh,30,\r\n300,20240231," + QByteArray(60000, '7') + "\r\n",
         "Contents: 300,20240231,777"},
    };
    for (const auto& c : cases) {
        const CliRun r = convert({writeNem(c.content + "900\r\n"), "--out", newOutputFolder()});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QChar(0x1b))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QChar(0x07))) << r.err.toStdString();
        EXPECT_LT(r.err.size(), 600) << r.err.size();
    }
}

} // namespace
