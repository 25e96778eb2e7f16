// The NEM12 conversion on the published example files and on small files that show each fault.
#include "framework/LocaleFormats.h"
#include "framework/TKorvelStatement.h"
#include "import/ImportFile.h"
#include "import/Nem12Converter.h"
#include "import/TariffBand.h"
#include "tests/import/Nem12TestSupport.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <utility>

using namespace Nem12Test;

namespace {

TImport peakAndShoulder(int peakStart, int peakEnd, int shoulderStart, int shoulderEnd) {
    TImport t;
    t.peakStart = peakStart;
    t.peakEnd = peakEnd;
    t.shoulderStart = shoulderStart;
    t.shoulderEnd = shoulderEnd;
    t.offPeakStart = 0;
    t.offPeakEnd = 0;
    return t; // no cycle dates: every day of the file is converted
}

struct Conversion {
    bool ok = false;
    bool badFormat = false;
    TRawDataImport state;
    std::vector<KorvelMessage> messages;
    QString folder;
    std::vector<std::pair<int, QString>> progress;

    QString output() const { return state.summary.outputPath; }
};

Conversion convert(const QString& path, const QString& nmi = {},
                   const TImport& import = peakAndShoulder(14, 46, 28, 40), bool dualRate = false,
                   QString folder = {}) {
    Conversion r;
    r.folder = folder.isEmpty() ? newOutputFolder() : folder;
    r.state.filePath = path;
    r.state.requestedNmi = nmi;
    MessageRecorder recorder;
    const Nem12Result result = ConvertNem12Path(
        r.state, r.folder, import.cycleDateTo, import,
        [&r](int panel, const QString& text) { r.progress.emplace_back(panel, text); }, dualRate);
    EXPECT_TRUE(recorder.messages.empty()) << "the conversion shows nothing itself";
    r.ok = result.succeeded();
    r.badFormat = result.outcome == Nem12Outcome::Refused;
    if (!result.message.text.isEmpty())
        r.messages.push_back(
            KorvelMessage{result.message.text, result.message.caption, result.message.icon()});
    return r;
}

QString published(const char* name) {
    return TestHome::publishedData(QStringLiteral("nem12/") + QLatin1String(name));
}
QString fixture(const char* name) {
    return TestHome::testData(QStringLiteral("import/nem12/") + QLatin1String(name));
}

// Compares every data line of the import file with the NEM12 file's own values: one line per
// half-hour of every day that has data of a converted register, in date order, general
// consumption, controlled load and solar of the same day and half-hour side by side (0 for a
// register without data that day).
void expectFileValues(const Conversion& r, const QString& nemPath, const QString& nmi) {
    const FileValues want = valuesOfNmi(nemPath, nmi);
    const QList<QDate> days = want.days.keys();
    ASSERT_FALSE(days.isEmpty());

    const QStringList lines = crlfLines(r.output());
    ASSERT_EQ(lines.size(), 4 + days.size() * 48) << r.output().toStdString();
    const QStringList id = lines[0].split(QLatin1Char(','));
    ASSERT_EQ(id.size(), 4);
    EXPECT_EQ(id[2].toInt(), days.size() * 48);
    EXPECT_EQ(id[3], nmi);
    EXPECT_EQ(lines[1], QStringLiteral("%1,%2,%3,DayForm=%4,,,,,")
                            .arg(nmi, KorvelSql::DateToSqlString(days.first()),
                                 KorvelSql::DateToSqlString(days.last()), ImportFile::DayFormat()));
    for (int d = 0; d < days.size(); ++d) {
        const auto& v = want.days[days[d]];
        for (int h = 0; h < 48; ++h) {
            const QString& line = lines[4 + d * 48 + h];
            const QStringList f = line.split(QLatin1Char(','));
            ASSERT_EQ(f.size(), 8) << line.toStdString();
            EXPECT_EQ(f[0], nmi);
            EXPECT_EQ(ImportFile::ReadDay(f[1]), days[d]) << line.toStdString();
            EXPECT_EQ(intervalOfTime(f[2]), h + 1) << line.toStdString();
            EXPECT_NEAR(f[3].toDouble(), v[General][size_t(h)], 1e-9) << line.toStdString();
            EXPECT_EQ(f[5], QStringLiteral("0"));
            EXPECT_NEAR(f[6].toDouble(), v[ControlledLoad][size_t(h)], 1e-9) << line.toStdString();
            EXPECT_NEAR(f[7].toDouble(), v[Solar][size_t(h)], 1e-9) << line.toStdString();
        }
    }
    EXPECT_EQ(r.state.summary.days, days.size());
    EXPECT_EQ(r.state.summary.intervals, days.size() * 48);
}

TEST(Nem12Convert, PublishedFilesConvertWithTheirOwnValues) {
    const struct {
        const char* file;
        const char* nmi;     // the NMI the import file gets
        QStringList leftOut; // NMIs of the file that are not converted
    } cases[] = {
        {"Example_NEM12_actual_interval.csv", "VABD000163", {}},     // Q1 beside E1
        {"Example_NEM12_different_interval_length.csv", "C123", {}}, // empty register field, V1 of 10 min
        {"Example_NEM12_month_solar.csv", "NMI1234567", {}},         // 5 minutes, solar block first
        {"Example_NEM12_multiple_meters.csv", "NCDE001111", {"NDDD001888"}}, // Wh, 15 minutes, two NMIs
        {"Example_NEM12_multiple_quality.csv", "CCCC123456", {}},            // one 200 record, no 500
        {"Example_NEM12_no_scheduled_read.csv", "NMI111", {}},               // 200 record cut short
        {"Example_NEM12_partialchannel.csv", "NMI1234567", {}},              // solar on one day only
        {"Example_NEM12_substituted_interval.csv", "VBCD000022", {}},
        {"Example_NEM12_upper_case_units.csv", "VABD000163", {}},
        {"Example_WesternPower.csv", "9999999999", {}}, // padded with empty fields
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Conversion r = convert(published(c.file));
        ASSERT_TRUE(r.ok) << (r.messages.empty() ? std::string() : r.messages.front().text.toStdString());
        EXPECT_FALSE(r.badFormat);
        EXPECT_EQ(r.state.summary.nmi, QLatin1String(c.nmi));
        EXPECT_EQ(r.state.summary.otherNmis, c.leftOut);
        EXPECT_EQ(QFileInfo(r.output()).fileName(), ImportFile::OutputName(published(c.file)));
        expectFileValues(r, published(c.file), QLatin1String(c.nmi));
        if (c.leftOut.isEmpty()) {
            EXPECT_TRUE(r.messages.empty());
        } else {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_TRUE(r.messages[0].text.contains(c.leftOut.first())) << r.messages[0].text.toStdString();
        }
    }
}

TEST(Nem12Convert, QualityOtherThanActualIsCounted) {
    const struct {
        const char* file;
        int notActual;
    } cases[] = {
        {"Example_NEM12_actual_interval.csv", 0},
        {"Example_NEM12_substituted_interval.csv", 48}, // F14 for the whole day
        {"Example_NEM12_multiple_quality.csv", 44},     // V: 400 records F14 1-20, A 21-24, S14 25-48
    };
    for (const auto& c : cases) {
        const Conversion r = convert(published(c.file));
        ASSERT_TRUE(r.ok) << c.file;
        EXPECT_EQ(r.state.summary.notActualIntervals, c.notActual) << c.file;
    }
}

TEST(Nem12Convert, RefusedFilesSayWhatTheyAreAndWriteNothing) {
    const struct {
        QString file;
        const char* caption;
        const char* says;
        bool badFormat;
    } cases[] = {
        {published("Example_NEM13_consumption_data.csv"), "Bad NEM12 Format.", "is a NEM13 file", true},
        {published("Example_NEM13_forward_estimate.csv"), "Bad NEM12 Format.", "is a NEM13 file", true},
        {published("invalid/Example_empty_file.csv"), "Bad NEM12 Format.", "is empty", true},
        {published("invalid/Example_NEM12_empty.csv"), "Bad NEM12 Format.", "holds no interval data", true},
        {published("invalid/Example_NEM12_missing_header.csv"), "Bad NEM12 Format.", "has no NEM12 header",
         true},
        {published("invalid/Example_NEM12_powercor.csv"), "Bad NEM12 Format.", "has no NEM12 header", true},
        {published("invalid/Example_NEM12_powercor_missing_fields.csv"), "Bad NEM12 Format.",
         "has no NEM12 header", true},
        {published("invalid/Example_NEM12_15min_200_30min_300.csv"), "Bad NEM12 Format.",
         "Line 3 of \"Example_NEM12_15min_200_30min_300.csv\": the 300 record of 2023/02/25 holds 48 "
         "interval values, "
         "but the 15-minute interval length of its 200 record (line 2) needs 96.",
         false},
        {published("invalid/Example_NEM12_30min_200_15min_300.csv"), "Bad NEM12 Format.",
         "holds 96 interval values, but the 30-minute interval length of its 200 record (line 2) needs 48",
         false},
        {published("invalid/Example_NEM12_30min_200_15min_400.csv"), "Bad NEM12 Format.",
         "holds 96 interval values", false},
        {published("invalid/Example_NEM12_15min_200_30min_400.csv"), "Bad NEM12 Format.",
         "has the quality flag V, but its 400 records give no quality for interval 49 of its 96", false},
        {published("invalid/Example_NEM12_incomplete_interval.csv"), "Bad NEM12 Format.",
         "Line 3 of \"Example_NEM12_incomplete_interval.csv\": the 300 record of 2004/02/01 holds 0 interval "
         "values",
         false},
        {fixture("no_format_name.csv"), "Bad NEM12 Format.",
         "This does not appear to be a valid file format.\r\nCorrect the problem and try again...", true},
        {fixture("reactive_unit_on_e1.csv"), "Bad NEM12 Format.",
         "Line 2 of \"reactive_unit_on_e1.csv\": register E1 has the unit of measure \"kVArh\"", true},
        {fixture("duplicate_day.csv"), "Bad NEM12 Format.", "Lines 3 and 5 of \"duplicate_day.csv\"", true},
        {fixture("value_not_a_number.csv"), "Bad NEM12 Format.",
         "interval 10 of the 300 record of 2024/01/08 is "
         "\"1.2.3\", which is not a number",
         false},
        {fixture("interval_event_out_of_range.csv"), "Bad NEM12 Format.",
         "Line 5 of \"interval_event_out_of_range.csv\": the 400 record names intervals 41 to 50, but the "
         "300 record "
         "of 2024/01/08 (line 3) has 48 intervals",
         false},
        {fixture("solar_only_nmi.csv"), "Bad NEM12 Format.", "has no general consumption data", true},
        {TestHome::root() + QStringLiteral("/no such file.csv"), "File Error.", "could not be opened", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const Conversion r = convert(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badFormat, c.badFormat);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].caption, QLatin1String(c.caption));
        EXPECT_TRUE(r.messages[0].text.contains(QString::fromUtf8(c.says)))
            << r.messages[0].text.toStdString();
        EXPECT_TRUE(filesIn(r.folder).isEmpty()) << filesIn(r.folder).join(QLatin1Char(' ')).toStdString();
    }
}

// The message shows the start of the line (80 characters), not the whole record.
TEST(Nem12Convert, AnUnreadableDateStopsWithItsLineAndContents) {
    const Conversion r = convert(fixture("invalid_date.csv"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.badFormat);
    const QStringList lines =
        QString::fromUtf8(readAll(fixture("invalid_date.csv"))).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines[3].size(), 80);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].caption, QStringLiteral("Invalid Date Error"));
    EXPECT_EQ(r.messages[0].text,
              QStringLiteral("The date [ 2024/02/31 ] for segment does not appear to be a valid, "
                             "Aborting the conversion phase.\r\n\r\nThe error is in segment 2, "
                             "line: 4\r\n\r\nContents: ") +
                  lines[3].left(77) + QStringLiteral("..."));
    EXPECT_TRUE(filesIn(r.folder).isEmpty());
}

TEST(Nem12Convert, OtherNmisAreConvertedWhenPicked) {
    const Conversion second =
        convert(published("Example_NEM12_multiple_meters.csv"), QStringLiteral("NDDD001888"));
    EXPECT_FALSE(second.ok); // solar and reactive only
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_TRUE(second.messages[0].text.contains(QLatin1String("NMI NDDD001888")))
        << second.messages[0].text.toStdString();
    EXPECT_TRUE(second.messages[0].text.contains(QLatin1String("also holds data of NMI NCDE001111")));

    const Conversion missing =
        convert(published("Example_NEM12_multiple_meters.csv"), QStringLiteral("NXXX000000"));
    EXPECT_FALSE(missing.ok);
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_TRUE(missing.messages[0].text.contains(QLatin1String("NCDE001111, NDDD001888")));

    const Conversion first =
        convert(published("Example_NEM12_multiple_meters.csv"), QStringLiteral("NCDE001111"));
    ASSERT_TRUE(first.ok);
    expectFileValues(first, published("Example_NEM12_multiple_meters.csv"), QStringLiteral("NCDE001111"));
}

TEST(Nem12Convert, BandsTimesAndValuesOfWeekdayAndWeekend) {
    // Interval n holds n kWh on Saturday 2024/01/06 and Monday 2024/01/08.
    const struct {
        bool dual;
        TImport import;
        const char* rateLine;
    } cases[] = {
        {false, peakAndShoulder(14, 46, 28, 40), "Single Rate=0"},
        {true, peakAndShoulder(0, 48, 28, 40), "Single Rate=1"}, // the dialog's dual-rate choice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateLine);
        const Conversion r = convert(fixture("weekend_weekday.csv"), {}, c.import, c.dual);
        ASSERT_TRUE(r.ok);
        const QStringList lines = crlfLines(r.output());
        ASSERT_EQ(lines.size(), 4 + 96);
        EXPECT_EQ(lines[3], QLatin1String(c.rateLine));
        int64_t peak = 0, shoulder = 0, offPeak = 0;
        for (int d = 0; d < 2; ++d) {
            const QDate day = d == 0 ? QDate(2024, 1, 6) : QDate(2024, 1, 8);
            for (int n = 1; n <= 48; ++n) {
                const QStringList f = lines[3 + d * 48 + n].split(QLatin1Char(','));
                EXPECT_EQ(f[1], ImportFile::DayText(day));
                EXPECT_EQ(f[2], IntervalEndTime(n));
                EXPECT_EQ(f[3], QString::number(n));
                const QString band =
                    BandText(AssignTariffBand(KorvelSql::DateToSqlString(day), n, c.import, c.dual));
                EXPECT_EQ(f[4], band) << day.toString(Qt::ISODate).toStdString() << " n=" << n;
                (band == QLatin1String("PEAK")       ? peak
                 : band == QLatin1String("SHOULDER") ? shoulder
                                                     : offPeak) += n;
            }
        }
        // The midnight interval keeps its own day.
        EXPECT_EQ(lines[4 + 47],
                  QStringLiteral("6001000001,%1,00:00,48,%2,0,0,0")
                      .arg(ImportFile::DayText(QDate(2024, 1, 6)), c.dual ? "PEAK" : "OFFPEAK"));
        const Nem12Summary& s = r.state.summary;
        EXPECT_EQ(s.peakNanoKwh, peak * 1000000000);
        EXPECT_EQ(s.shoulderNanoKwh, shoulder * 1000000000);
        EXPECT_EQ(s.offPeakNanoKwh, offPeak * 1000000000);
        EXPECT_EQ(s.peakNanoKwh + s.shoulderNanoKwh + s.offPeakNanoKwh,
                  int64_t(2 * 48 * 49 / 2) * 1000000000);
    }
}

TEST(Nem12Convert, HeaderLinesAreWrittenAsSpecifiedWithCrLf) {
    TImport import = peakAndShoulder(14, 46, 28, 40);
    import.cycleDateFrom = QStringLiteral("2024/01/01");
    import.cycleDateTo = QStringLiteral("2024/01/31");
    import.rateChange2 = true;
    import.rateChange2From = QStringLiteral("2024/01/10");
    import.rateChange2To = QStringLiteral("2024/01/20");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    const Conversion r = convert(fixture("weekend_weekday.csv"), {}, import);
    ASSERT_TRUE(r.ok);
    const QByteArray bytes = readAll(r.output());
    EXPECT_EQ(bytes.count("\n"), 100);
    EXPECT_EQ(bytes.count("\r\n"), 100);
    const QStringList lines = crlfLines(r.output());
    ASSERT_TRUE(lines[0].startsWith(QLatin1String("Ohmix, ")));
    const QStringList id = lines[0].split(QLatin1Char(','));
    ASSERT_EQ(id.size(), 4);
    const QDateTime created = QLocale::system().toDateTime(id[1].mid(1), LocaleFormats::DateTimeFormat());
    EXPECT_TRUE(created.isValid()) << id[1].toStdString();
    EXPECT_GE(created, before);
    EXPECT_EQ(id[2], QStringLiteral("96"));
    EXPECT_EQ(id[3], QStringLiteral("6001000001"));
    // The day form of the data lines (en_AU, the tests' locale), in a field that readers before it
    // never read.
    EXPECT_EQ(lines[1], QStringLiteral("6001000001,2024/01/06,2024/01/08,DayForm=d/M/yyyy,,,,,"));
    EXPECT_EQ(lines[2], QStringLiteral("Status=0,0,-1,2024/01/01,2024/01/31,,,2024/01/10,2024/01/20,"));
    EXPECT_EQ(lines[3], QStringLiteral("Single Rate=0"));
}

TEST(Nem12Convert, EdgeCasesOfDaysAndRegisters) {
    {
        SCOPED_TRACE("an empty line among the data is passed over");
        const Conversion r = convert(fixture("blank_line_middle.csv"));
        ASSERT_TRUE(r.ok);
        const QStringList lines = crlfLines(r.output());
        ASSERT_EQ(lines.size(), 4 + 96);
        EXPECT_EQ(lines[1], QStringLiteral("6001000001,2024/01/08,2024/01/09,DayForm=d/M/yyyy,,,,,"));
    }
    {
        SCOPED_TRACE("two general registers add up; a lone 30-minute kWh value keeps its text");
        const Conversion r = convert(fixture("two_general_registers.csv"));
        ASSERT_TRUE(r.ok);
        const QStringList lines = crlfLines(r.output());
        ASSERT_EQ(lines.size(), 4 + 96);
        EXPECT_EQ(lines[4].split(QLatin1Char(','))[3], QStringLiteral("0.75"));    // .5 kWh + 250 Wh
        EXPECT_EQ(lines[4 + 48].split(QLatin1Char(','))[3], QStringLiteral(".5")); // E1 alone
    }
    {
        SCOPED_TRACE("days out of order are written in date order, registers matched by day");
        const Conversion r = convert(fixture("days_out_of_order.csv"));
        ASSERT_TRUE(r.ok);
        const QStringList lines = crlfLines(r.output());
        ASSERT_EQ(lines.size(), 4 + 96);
        EXPECT_EQ(lines[1], QStringLiteral("6001000003,2024/01/08,2024/01/09,DayForm=d/M/yyyy,,,,,"));
        const QStringList first = lines[4].split(QLatin1Char(','));
        const QStringList second = lines[4 + 48].split(QLatin1Char(','));
        EXPECT_EQ(ImportFile::ReadDay(first[1]), QDate(2024, 1, 8));
        EXPECT_EQ(first[3] + QLatin1Char('/') + first[6], QStringLiteral("10/1"));
        EXPECT_EQ(second[3] + QLatin1Char('/') + second[6], QStringLiteral("20/2"));
    }
}

// A meter exchanged within the file (meter_exchange.csv): the old meter's controlled load begins
// on Sunday 3 March, a day before its general register, which ends on 5 March; the controlled
// load goes on to 6 March. The new meter's solar runs from 6 to 8 March, its general register is
// read on 7 March only. Days without general consumption are written with general 0 beside the
// values they have, in the bands of their half-hours, and counted.
TEST(Nem12Convert, DaysWithoutGeneralConsumptionAreWrittenWithGeneralZero) {
    const TImport tariff = peakAndShoulder(14, 46, 28, 40);
    const Conversion r = convert(fixture("meter_exchange.csv"), {}, tariff);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? std::string() : r.messages.front().text.toStdString());
    expectFileValues(r, fixture("meter_exchange.csv"), QStringLiteral("6001000020"));

    const QStringList lines = crlfLines(r.output());
    ASSERT_EQ(lines.size(), 4 + 6 * 48);
    const struct {
        QDate day;
        int firstLine;
    } withoutGeneral[] = {
        {QDate(2024, 3, 3), 4}, {QDate(2024, 3, 6), 4 + 3 * 48}, {QDate(2024, 3, 8), 4 + 5 * 48}};
    for (const auto& d : withoutGeneral) {
        for (int n = 1; n <= 48; ++n) {
            const QStringList f = lines[d.firstLine + n - 1].split(QLatin1Char(','));
            ASSERT_EQ(f.size(), 8);
            EXPECT_EQ(ImportFile::ReadDay(f[1]), d.day);
            EXPECT_EQ(f[3], QStringLiteral("0"));
            const QString dayText = KorvelSql::DateToSqlString(d.day);
            EXPECT_EQ(f[4], BandText(AssignTariffBand(dayText, n, tariff, false)))
                << d.day.toString(Qt::ISODate).toStdString() << " n=" << n;
        }
    }

    const FileValues want = valuesOfNmi(fixture("meter_exchange.csv"), QStringLiteral("6001000020"));
    double controlledLoad = 0, solar = 0;
    for (const auto& day : want.days)
        for (int h = 0; h < 48; ++h) {
            controlledLoad += day[ControlledLoad][size_t(h)];
            solar += day[Solar][size_t(h)];
        }
    const Nem12Summary& s = r.state.summary;
    EXPECT_EQ(s.daysWithoutGeneral, 3);
    EXPECT_NEAR(double(s.controlledLoadNanoKwh) / 1e9, controlledLoad, 1e-9);
    EXPECT_NEAR(double(s.solarNanoKwh) / 1e9, solar, 1e-9);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].caption, QStringLiteral("NEM12 Conversion."));
    EXPECT_EQ(r.messages[0].text,
              QStringLiteral("3 day(s) of NMI 6001000020 have controlled load or solar data but no "
                             "general consumption data; they were written with general "
                             "consumption 0."));
}

// 300 records built here: the quality flag sits right after the values wherever the record ends.
TEST(Nem12Convert, QualityFlagIsFoundByPositionOnly) {
    QStringList values;
    for (int n = 1; n <= 48; ++n)
        values << QString::number(n) + QStringLiteral(".25");
    const QString head =
        QStringLiteral("100,NEM12,202401100000,MDA1,Ret1\r\n200,6001000011,E1,1,E1,N1,M1,kWh,30,\r\n");
    const QString day = QStringLiteral("300,20240108,") + values.join(QLatin1Char(','));
    const struct {
        const char* name;
        QString record;
        const char* refusal; // empty: converts with interval n = n.25
    } cases[] = {
        {"all trailing fields", day + QStringLiteral(",A,,,20240109120000,20240109130000"), ""},
        {"flag is the last field", day + QStringLiteral(",A"), ""},
        {"empty reason fields between", day + QStringLiteral(",S14,,,,"), ""},
        {"no flag", day, "has no quality flag after its 48 interval values (found \"\")"},
        {"empty value", day.left(day.lastIndexOf(QLatin1Char(',')) + 1) + QStringLiteral(",A,,,"),
         "interval 48 of the 300 record of 2024/01/08 is \"\", which is not a number"},
        {"flag where a value belongs",
         QStringLiteral("300,20240108,") + values.mid(0, 47).join(QLatin1Char(',')) + QStringLiteral(",A,,,"),
         "holds 47 interval values, but the 30-minute interval length of its 200 record (line 2) needs 48"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = newOutputFolder() + QStringLiteral("/built.csv");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((head + c.record + QStringLiteral("\r\n900\r\n")).toUtf8());
        f.close();
        const Conversion r = convert(path);
        if (!*c.refusal) {
            ASSERT_TRUE(r.ok) << (r.messages.empty() ? std::string() : r.messages[0].text.toStdString());
            const QStringList lines = crlfLines(r.output());
            ASSERT_EQ(lines.size(), 4 + 48);
            for (int n = 1; n <= 48; ++n)
                EXPECT_EQ(lines[3 + n].split(QLatin1Char(','))[3], values[n - 1]);
            EXPECT_EQ(r.state.summary.notActualIntervals, c.record.contains(QLatin1String(",S14,")) ? 48 : 0);
        } else {
            EXPECT_FALSE(r.ok);
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_TRUE(r.messages[0].text.contains(QString::fromUtf8(c.refusal)))
                << r.messages[0].text.toStdString();
            EXPECT_TRUE(filesIn(r.folder).isEmpty());
        }
    }
}

TEST(Nem12Convert, FileSavedWithAByteOrderMarkConverts) {
    const QString path = newOutputFolder() + QStringLiteral("/bom.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF" + readAll(fixture("weekend_weekday.csv")));
    f.close();
    const Conversion r = convert(path);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? std::string() : r.messages[0].text.toStdString());
    expectFileValues(r, fixture("weekend_weekday.csv"), QStringLiteral("6001000001"));
}

TEST(Nem12Convert, ProgressReportsEachRegister) {
    const Conversion r = convert(fixture("days_out_of_order.csv"));
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.front(), std::make_pair(0, QStringLiteral("Analyzing, please wait...")));
    QStringList panel1;
    for (const auto& p : r.progress)
        if (p.first == 1)
            panel1 << p.second;
    EXPECT_EQ(panel1.size(), 4);
    EXPECT_TRUE(panel1.contains(QStringLiteral("Processing Register E1 Line: 2")));
    EXPECT_TRUE(panel1.contains(QStringLiteral("Processing Register E2 Line: 2")));

    const Conversion solar = convert(published("Example_NEM12_partialchannel.csv"));
    ASSERT_TRUE(solar.ok);
    bool sawSolar = false;
    for (const auto& p : solar.progress)
        sawSolar |= p.second == QLatin1String("Processing Register Solar Line: 1");
    EXPECT_TRUE(sawSolar);
}

TEST(Nem12Convert, OutputNameRule) {
    const struct {
        const char* input;
        const char* output;
    } cases[] = {{"data.csv", "data.nem.csv"},
                 {"a.csv.csv", "a.nem.csv"},
                 {"DATA.CSV", "DATA.CSV.nem.csv"},
                 {"/home/u/meter_data/NEM12 March.csv", "NEM12 March.nem.csv"},
                 {"meter", "meter.nem.csv"}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportFile::OutputName(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
}

TEST(Nem12Convert, AFailedConversionKeepsTheEarlierImportFile) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::root() + QStringLiteral("/meter.csv");
    ASSERT_TRUE(QFile::copy(fixture("weekend_weekday.csv"), nem));
    const Conversion good = convert(nem, {}, peakAndShoulder(14, 46, 28, 40), false, folder);
    ASSERT_TRUE(good.ok);
    const QByteArray before = readAll(good.output());

    // The same name again, now with a value that fails half way through the conversion pass.
    QFile::remove(nem);
    ASSERT_TRUE(QFile::copy(fixture("value_not_a_number.csv"), nem));
    const Conversion bad = convert(nem, {}, peakAndShoulder(14, 46, 28, 40), false, folder);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(readAll(good.output()), before);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("meter.nem.csv")});
    QFile::remove(nem);
}

TEST(Nem12Convert, MissingOutputFolderIsCreated) {
    const QString folder = newOutputFolder() + QStringLiteral("/meter_data/CSV_Exported");
    const Conversion r =
        convert(fixture("weekend_weekday.csv"), {}, peakAndShoulder(14, 46, 28, 40), false, folder);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.output(), folder + QStringLiteral("/weekend_weekday.nem.csv"));
    EXPECT_TRUE(QFileInfo::exists(r.output()));
}

} // namespace
