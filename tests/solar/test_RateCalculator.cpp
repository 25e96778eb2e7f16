#include "solar/RateCalculator.h"
#include "solar/SolarFigures.h"
#include "tests/solar/SolarFixture.h"

#include <QHash>
#include <QStringList>

#include <cmath>

using namespace RateCalculator;

namespace {

QString shareText(float value) {
    return SolarFigures::Text(double(value), kShareFormat);
}

RateSet workedExample() {
    RateSet set;
    set.kwh = {300, 200, 0, 0};
    set.rate = {0.25, 0.10, 0, 0};
    set.days = 90;
    return set;
}

TEST(RateCalculator, TheWorkedExample) {
    const RateFigures f = Compute(workedExample());
    EXPECT_EQ(shareText(f.totalKwh), QStringLiteral("500.000"));
    EXPECT_EQ(shareText(f.kwhShare[0]), QStringLiteral("60.000"));
    EXPECT_EQ(shareText(f.kwhShare[1]), QStringLiteral("40.000"));
    EXPECT_EQ(shareText(f.rateSum), QStringLiteral("0.350"));
    EXPECT_EQ(shareText(f.rateShare[0]), QStringLiteral("71.429"));
    EXPECT_FLOAT_EQ(f.averageRate, 0.19f); // (75 + 20) / 500
    const Handover h = HandOver(workedExample(), f);
    EXPECT_EQ(h.standardRateKwh, QStringLiteral("0.19"));
    EXPECT_EQ(h.estDailyImport, QStringLiteral("5.56"));
    EXPECT_EQ(h.yearlyImportHrs, QStringLiteral("2027.78"));
}

TEST(RateCalculator, RowsAfterARateChangeCountOnlyWhenTicked) {
    RateSet set = workedExample();
    set.kwhAfterChange = {100, 0, 0, 0};
    set.rateAfterChange = {0.35, 0, 0, 0};
    set.hasRateChange = true;
    RateFigures f = Compute(set);
    EXPECT_FLOAT_EQ(f.totalKwh, 600.0f);
    EXPECT_EQ(shareText(f.kwhShareAfterChange[0]), QStringLiteral("16.667"));
    EXPECT_NEAR(f.averageRate, (75.0 + 20.0 + 35.0) / 600.0, 1e-6);
    set.hasRateChange = false;
    f = Compute(set);
    EXPECT_FLOAT_EQ(f.totalKwh, 500.0f);
    EXPECT_EQ(f.kwhShareAfterChange[0], 0.0f);
    EXPECT_FLOAT_EQ(f.averageRate, 0.19f);
}

// Zero totals and zero days divide by zero in the window's formulas: they show 0 instead.
TEST(RateCalculator, ZeroTotalsAndDaysGiveZeroNeverANonNumber) {
    const struct {
        const char* name;
        RateSet set;
    } cases[] = {
        {"nothing entered", RateSet{}},
        {"kWh but no days",
         [] {
             RateSet s = workedExample();
             s.days = 0;
             return s;
         }()},
        {"rates but no kWh",
         [] {
             RateSet s;
             s.rate = {0.25, 0.1, 0.2, 0.15};
             s.days = 30;
             return s;
         }()},
    };
    for (const auto& c : cases) {
        const RateFigures f = Compute(c.set);
        for (float v : {f.totalKwh, f.rateSum, f.averageRate, f.kwhShare[0], f.kwhShare[3], f.rateShare[0],
                        f.rateShareAfterChange[0]})
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        const Handover h = HandOver(c.set, f);
        for (const QString& text : {h.standardRateKwh, h.estDailyImport, h.yearlyImportHrs})
            EXPECT_FALSE(text.contains(QLatin1String("nan"), Qt::CaseInsensitive) ||
                         text.contains(QLatin1String("inf"), Qt::CaseInsensitive))
                << c.name << ": " << text.toStdString();
        if (c.set.days == 0) {
            EXPECT_EQ(h.estDailyImport, QStringLiteral("0.00")) << c.name;
        }
        if (f.totalKwh == 0) {
            EXPECT_EQ(h.standardRateKwh, QStringLiteral("0")) << c.name;
        }
    }
}

TEST(RateCalculator, FiguresAreComputedOnLeavingTheLastRowOfKwhOrRates) {
    const struct {
        const char* field;
        bool rateChange;
        ComputeStep step;
    } cases[] = {
        {"p4", false, ComputeStep::KwhFigures},  {"p4", true, ComputeStep::None},
        {"p4R1", true, ComputeStep::KwhFigures}, {"k4", false, ComputeStep::RateFigures},
        {"k4", true, ComputeStep::None},         {"k4R1", true, ComputeStep::RateFigures},
        {"p1", false, ComputeStep::None},        {"days", false, ComputeStep::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepOnLeaving(QLatin1String(c.field), c.rateChange), c.step)
            << c.field << " " << c.rateChange;
}

// What the window shows is what it reads back: a stored set shown in its fields reads as the same
// set, and its figures show in their formats.
TEST(RateCalculator, AShownRateSetReadsBackAndItsFiguresShowInTheirFormats) {
    RateSet set = workedExample();
    set.kwhAfterChange = {100, 0, 0, 12.5};
    set.rateAfterChange = {0.35, 0, 0, 0.071};
    set.hasRateChange = true;
    QHash<QString, QString> texts;
    for (const FieldText& t : EntryTexts(set))
        texts.insert(t.fieldName, t.text);
    EXPECT_EQ(texts.size(), EntryFields().size());
    EXPECT_EQ(texts.value(QStringLiteral("k4R1")), QStringLiteral("0.071"));
    EXPECT_EQ(texts.value(QStringLiteral("days")), QStringLiteral("90"));
    const ShownRateSet read = ReadRateSet([&texts](const QString& f) { return texts.value(f); }, true);
    ASSERT_TRUE(read.badField.isEmpty()) << read.badField.toStdString();
    EXPECT_EQ(read.set.kwh, set.kwh);
    EXPECT_EQ(read.set.kwhAfterChange, set.kwhAfterChange);
    EXPECT_EQ(read.set.rateAfterChange, set.rateAfterChange);
    EXPECT_EQ(read.set.days, 90);

    QHash<QString, QString> figures;
    const RateFigures f = Compute(set);
    for (ComputeStep step : {ComputeStep::KwhFigures, ComputeStep::RateFigures})
        for (const FieldText& t : FigureTexts(f, step))
            figures.insert(t.fieldName, t.text);
    EXPECT_EQ(figures.value(QStringLiteral("p5")), QStringLiteral("612.500"));
    EXPECT_EQ(figures.value(QStringLiteral("ap4R1")), QStringLiteral("2.041"));
    EXPECT_EQ(figures.value(QStringLiteral("k5")), QStringLiteral("0.771"));
    EXPECT_EQ(figures.value(QStringLiteral("avRate")), SolarFigures::PlainText(f.averageRate));
    EXPECT_EQ(figures.size(), 1 + 8 + 1 + 8 + 1);
    EXPECT_TRUE(FigureTexts(f, ComputeStep::None).isEmpty());
}

TEST(RateCalculator, AFieldThatIsNoNumberOrAFractionOfADayStopsTheReading) {
    const struct {
        const char* field;
        const char* text;
        bool hasRateChange;
        bool stops;
    } cases[] = {
        {"p2", "abc", false, true},      {"k3", "0.1.2", false, true},  {"days", "12.5", false, true},
        {"days", "-3", false, true},     {"p1R1", "abc", false, false}, // not counted without a rate change
        {"p1R1", "abc", true, true},     {"k4R1", "-", true, true},     {"p1", "", false, false},
        {"p1", "1,234.5", false, false},
    };
    for (const auto& c : cases) {
        QHash<QString, QString> texts;
        for (const QString& field : EntryFields())
            texts.insert(field, QStringLiteral("1"));
        texts[QLatin1String(c.field)] = QLatin1String(c.text);
        const ShownRateSet read =
            ReadRateSet([&texts](const QString& f) { return texts.value(f); }, c.hasRateChange);
        EXPECT_EQ(read.badField, c.stops ? QLatin1String(c.field) : QString()) << c.field << " " << c.text;
        if (c.stops) {
            EXPECT_EQ(read.badText, QLatin1String(c.text));
        }
    }
}

using RatesTableTest = SolarDatabaseTest;

TEST_F(RatesTableTest, ARateSetIsStoredOncePerInstallationAndReadBack) {
    const qint64 pv = addInstallation(QStringLiteral("Roof"));
    EXPECT_FALSE(LoadRateSet(db, pv).set.has_value());
    EXPECT_FALSE(LoadRateSet(db, -1).set.has_value());
    ASSERT_TRUE(SaveRateSet(db, pv, workedExample()).ok());
    RateSet changed = workedExample();
    changed.kwhAfterChange = {100, 0, 0, 0};
    changed.rateAfterChange = {0.35, 0, 0, 0};
    changed.hasRateChange = true;
    changed.days = 91;
    ASSERT_TRUE(SaveRateSet(db, pv, changed).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM rates WHERE pvId = ?"), {pv}), 1);

    const std::optional<RateSet> loaded = LoadRateSet(db, pv).set;
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->hasRateChange);
    EXPECT_DOUBLE_EQ(loaded->kwh[0], 300);
    EXPECT_DOUBLE_EQ(loaded->kwhAfterChange[0], 100);
    EXPECT_DOUBLE_EQ(loaded->rateAfterChange[0], 0.35);
    EXPECT_EQ(loaded->days, 91);
    const auto stored = TOdbcSession(db).rows(
        QStringLiteral("SELECT p5, ap1, ap1R1, k5, avRate FROM rates WHERE pvId = ?"), {pv});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(stored[0][0].toDouble(), 600.0);
    EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(stored[0][2].toDouble(), 16.667);
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), 0.7);
    EXPECT_NEAR(stored[0][4].toDouble(), 130.0 / 600.0, 1e-6);

    // An all-zero set stores numbers, not NULLs or non-numbers.
    const qint64 empty = addInstallation(QStringLiteral("Empty"));
    ASSERT_TRUE(SaveRateSet(db, empty, RateSet{}).ok());
    EXPECT_EQ(
        count(QStringLiteral(
                  "SELECT COUNT(*) FROM rates WHERE pvId = ? AND typeof(avRate) = 'real' AND avRate = 0 "
                  "AND typeof(ap1) = 'real' AND typeof(p5) = 'real'"),
              {empty}),
        1);
}

} // namespace
