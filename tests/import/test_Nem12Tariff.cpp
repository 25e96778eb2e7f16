// Tariff bands, interval times, NEM12 dates, the locale date forms and exact kWh arithmetic.
#include "framework/LocaleFormats.h"
#include "import/Nem12Value.h"
#include "import/TariffBand.h"

#include <gtest/gtest.h>

namespace {

TImport bounds(int peakStart, int peakEnd, int shoulderStart, int shoulderEnd) {
    TImport t;
    t.peakStart = peakStart;
    t.peakEnd = peakEnd;
    t.shoulderStart = shoulderStart;
    t.shoulderEnd = shoulderEnd;
    t.offPeakStart = 46;
    t.offPeakEnd = 14;
    return t;
}

TEST(TariffBand, BoundariesWeekendsAndDualRate) {
    const TImport usual = bounds(14, 46, 28, 40);    // peak 7:00-23:00, shoulder 14:00-20:00
    const TImport wrapped = bounds(46, 14, 0, 0);    // start not below end: no peak at all
    const TImport noSelection = bounds(-1, 1, 1, 1); // what the dialog gives with nothing chosen
    const TImport wholeDay = bounds(0, 48, 28, 40);  // the dialog's dual-rate choice
    struct Case {
        const TImport* import;
        const char* date;
        int n;
        bool dual;
        const char* band;
    } cases[] = {
        {&usual, "2024/01/08", 14, false, "OFFPEAK"}, // the start itself is outside
        {&usual, "2024/01/08", 15, false, "PEAK"},
        {&usual, "2024/01/08", 28, false, "PEAK"},
        {&usual, "2024/01/08", 29, false, "SHOULDER"}, // shoulder wins inside both periods
        {&usual, "2024/01/08", 40, false, "SHOULDER"},
        {&usual, "2024/01/08", 41, false, "PEAK"},
        {&usual, "2024/01/08", 46, false, "PEAK"},
        {&usual, "2024/01/08", 47, false, "OFFPEAK"},
        {&usual, "2024/01/06", 29, false, "OFFPEAK"}, // Saturday
        {&usual, "2024/01/07", 20, false, "OFFPEAK"}, // Sunday
        {&usual, "2024/01/06", 29, true, "PEAK"},
        {&usual, "2024/01/06", 1, true, "PEAK"},
        {&usual, "2024/01/08", 1, true, "OFFPEAK"}, // dual rate changes weekdays only through the bounds
        {&wrapped, "2024/01/08", 47, false, "OFFPEAK"},
        {&wrapped, "2024/01/08", 1, false, "OFFPEAK"},
        {&noSelection, "2024/01/08", 1, false, "PEAK"},
        {&noSelection, "2024/01/08", 2, false, "OFFPEAK"},
        {&wholeDay, "2024/01/08", 1, true, "PEAK"},
        {&wholeDay, "2024/01/08", 30, true, "SHOULDER"},
        {&wholeDay, "2024/01/08", 48, true, "PEAK"},
        {&wholeDay, "2024/01/07", 30, true, "PEAK"},
        // The day may come as the system short date (en_AU: d/M/yyyy) or as YYYYMMDD.
        {&usual, "6/1/2024", 29, false, "OFFPEAK"},
        {&usual, "8/1/2024", 29, false, "SHOULDER"},
        {&usual, "20240106", 29, false, "OFFPEAK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandText(AssignTariffBand(QString::fromLatin1(c.date), c.n, *c.import, c.dual)),
                  QString::fromLatin1(c.band))
            << c.date << " n=" << c.n << " dual=" << c.dual;
}

TEST(TariffBand, IntervalEndTimesRunToMidnightAsZero) {
    const struct {
        int n;
        const char* time;
    } cases[] = {{1, "0:30"},   {2, "1:00"},   {3, "1:30"},  {20, "10:00"},
                 {21, "10:30"}, {47, "23:30"}, {48, "00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(IntervalEndTime(c.n), QString::fromLatin1(c.time)) << c.n;
}

TEST(TariffBand, NemDatesAndBandTexts) {
    EXPECT_EQ(FormatNemDate(QStringLiteral("20240106")), QStringLiteral("2024/01/06"));
    EXPECT_EQ(FormatNemDate(QStringLiteral("2004021")), QStringLiteral("2004/02/1"));
    // The texts of the import file and of readings.periodType.
    EXPECT_EQ(BandText(TariffBand::Peak), QStringLiteral("PEAK"));
    EXPECT_EQ(BandText(TariffBand::Shoulder), QStringLiteral("SHOULDER"));
    EXPECT_EQ(BandText(TariffBand::OffPeak), QStringLiteral("OFFPEAK"));
    EXPECT_EQ(BandText(TariffBand::Solar), QStringLiteral("SOLAR"));
}

TEST(LocaleFormats, TwoDigitYearsAreWidened) {
    const struct {
        const char* format;
        const char* widened;
    } cases[] = {{"d/M/yy", "d/M/yyyy"},
                 {"dd.MM.yy HH:mm", "dd.MM.yyyy HH:mm"},
                 {"yyyy/MM/dd", "yyyy/MM/dd"},
                 {"d 'yy' yy", "d 'yy' yyyy"}};
    for (const auto& c : cases)
        EXPECT_EQ(LocaleFormats::WidenYear(QString::fromLatin1(c.format)), QString::fromLatin1(c.widened));
}

TEST(LocaleFormats, ShortDatesReadBackAsTheSameDay) {
    // The tests run with LANG=en_AU.UTF-8, whose Qt short form "d/M/yy" would read 1/2/21 as 1921.
    EXPECT_EQ(LocaleFormats::ShortDateFormat(), QStringLiteral("d/M/yyyy"));
    for (const QDate& day : {QDate(2021, 2, 1), QDate(1999, 12, 31), QDate(2050, 7, 4), QDate(2024, 2, 29)}) {
        const QString text = LocaleFormats::FormatShortDate(day);
        EXPECT_EQ(LocaleFormats::ParseShortDate(text), day) << text.toStdString();
    }
    EXPECT_EQ(LocaleFormats::ParseShortDate(QStringLiteral("2021/02/01")), QDate(2021, 2, 1));
    EXPECT_FALSE(LocaleFormats::ParseShortDate(QStringLiteral("1/2/21")).isValid());
    EXPECT_TRUE(LocaleFormats::DateTimeFormat().contains(QLatin1String("yyyy")));
}

TEST(KwhValues, ParsedExactlyInEveryUnit) {
    const struct {
        const char* text;
        const char* unit;
        int64_t nano;
    } cases[] = {
        {"1.111", "kWh", 1111000000},  {".02", "kWh", 20000000},          {"10", "Wh", 10000000},
        {"10", "WH", 10000000},        {"0.5", "MWh", 500000000000},      {"1.0005", "Wh", 1000500},
        {"0.0000000004", "kWh", 0},    {"0.0000000005", "kWh", 1},        {"-0.5", "kWh", -500000000},
        {"007.50", "KWH", 7500000000}, {"2311.765", "kWh", 2311765000000}};
    for (const auto& c : cases) {
        int shift = 99;
        ASSERT_TRUE(Nem12Value::UnitShift(c.unit, shift)) << c.unit;
        int64_t value = 0;
        ASSERT_TRUE(Nem12Value::Parse(c.text, shift, value)) << c.text;
        EXPECT_EQ(value, c.nano) << c.text << " " << c.unit;
    }
    for (const char* bad : {"", ".", "1.2.3", "abc", "1e3", " 1", "+1", "1,5", "99999999999999999999"}) {
        int64_t value = 0;
        EXPECT_FALSE(Nem12Value::Parse(bad, 0, value)) << bad;
    }
    int shift = 0;
    for (const char* unit : {"kVArh", "", "kW", "VArh"})
        EXPECT_FALSE(Nem12Value::UnitShift(unit, shift)) << unit;
}

TEST(KwhValues, SumsAreWrittenWithoutRoundingNoise) {
    // Six 5-minute values of 0.1 kWh make a half-hour of exactly 0.6 (a double sum gives 0.6000000000000001).
    int64_t sum = 0;
    for (int i = 0; i < 6; ++i) {
        int64_t v = 0;
        ASSERT_TRUE(Nem12Value::Parse("0.1", 0, v));
        sum += v;
    }
    EXPECT_EQ(Nem12Value::KwhText(sum), "0.6");
    const struct {
        int64_t nano;
        const char* text;
    } cases[] = {{0, "0"},
                 {20000000, "0.02"},
                 {1111000000, "1.111"},
                 {12000000000, "12"},
                 {-500000000, "-0.5"},
                 {1, "0.000000001"}};
    for (const auto& c : cases)
        EXPECT_EQ(Nem12Value::KwhText(c.nano), c.text);
}

} // namespace
