#include "solar/PvReadings.h"
#include "tests/solar/SolarFixture.h"

using namespace PvReadings;

namespace {

class PvReadingsTest : public SolarDatabaseTest {
protected:
    void SetUp() override {
        SolarDatabaseTest::SetUp();
        pv = addInstallation(QStringLiteral("Roof"), 5000.0, 0.5, 0.2, 1.1);
    }
    // A day with its registers' totals (this reads and last reads follow from them).
    TResult saveDay(const QDate& date, double imported, double exported, double generated) {
        DayReading r;
        r.e1Current = 1000 + imported;
        r.e1Last = 1000;
        r.e1TotalKwh = imported;
        r.b3Current = 500 + exported;
        r.b3Last = 500;
        r.b3TotalKwh = exported;
        r.inv1Current = 800 + generated;
        r.inv1Last = 800;
        r.inv1TotalKwh = generated;
        return SaveDayReading(db, pv, date, r);
    }
    qint64 pv = 0;
};

TEST(PvGrid, TwelveRowsFromTheFromMonthContinueIntoTheNextYear) {
    const std::vector<TRowMonth> rows = BuildGridRows(QDate(2011, 11, 1));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].year, 2011);
    EXPECT_EQ(rows[0].month, 11);
    EXPECT_EQ(rows[1].month, 12);
    EXPECT_EQ(rows[2].year, 2012);
    EXPECT_EQ(rows[2].month, 1);
    EXPECT_EQ(rows[11].year, 2012);
    EXPECT_EQ(rows[11].month, 10);
    EXPECT_EQ(rows[3].days.size(), 29); // February 2012
    EXPECT_EQ(rows[0].days.size(), 30);
    EXPECT_EQ(RowLabel(rows[2]), QStringLiteral("Jan"));
    EXPECT_EQ(PlotForCaption(rows[2]), QStringLiteral("Plot for January 2012"));
}

// The rows show the days of all twelve months, the ones of the next year included.
TEST_F(PvReadingsTest, TheGridShowsTheStoredDaysOfItsTwelveMonths) {
    ASSERT_TRUE(saveDay(QDate(2011, 11, 3), 5, 10, 12).ok());
    ASSERT_TRUE(saveDay(QDate(2012, 1, 15), 7.5, 2.25, 4).ok());
    ASSERT_TRUE(saveDay(QDate(2012, 10, 31), 1, 3, 3).ok());
    ASSERT_TRUE(saveDay(QDate(2012, 11, 1), 9, 9, 9).ok());  // beyond the twelfth row
    ASSERT_TRUE(saveDay(QDate(2011, 10, 31), 9, 9, 9).ok()); // before the first
    std::vector<TRowMonth> rows;
    ASSERT_TRUE(LoadGridRows(db, pv, QDate(2011, 11, 1), rows).ok());
    EXPECT_EQ(CellText(rows[0].days[2], false), QStringLiteral("10"));
    EXPECT_EQ(CellText(rows[0].days[2], true), QStringLiteral("5"));
    EXPECT_EQ(CellText(rows[2].days[14], false), QStringLiteral("2.25"));
    EXPECT_EQ(CellText(rows[2].days[14], true), QStringLiteral("7.5"));
    EXPECT_EQ(CellText(rows[11].days[30], false), QStringLiteral("3"));
    int filled = 0;
    for (const TRowMonth& row : rows)
        for (const TMonthDay& d : row.days)
            filled += d.exportKwh != 0 ? 1 : 0;
    EXPECT_EQ(filled, 3);
    EXPECT_EQ(SavedCellText(2.25), QStringLiteral("2"));
}

TEST(PvGrid, RangeMarksFollowTheDatesAcrossTheYearEnd) {
    std::vector<TRowMonth> rows = BuildGridRows(QDate(2011, 11, 1));
    MarkInRange(rows, QDate(2011, 12, 30), QDate(2012, 1, 2));
    int marked = 0;
    for (const TRowMonth& row : rows)
        for (const TMonthDay& d : row.days)
            marked += d.inRange ? 1 : 0;
    EXPECT_EQ(marked, 4);
    EXPECT_TRUE(rows[1].days[29].inRange);
    EXPECT_TRUE(rows[2].days[1].inRange);
    EXPECT_FALSE(rows[2].days[2].inRange);
    EXPECT_EQ(CheckFromDate(QDate(2011, 11, 1), QDate(2012, 3, 31)).text, QString());
    const TResult before = CheckToDate(QDate(2011, 11, 1), QDate(2011, 10, 31));
    EXPECT_EQ(before.text, QStringLiteral("\"Month To\" cannot be less than month from..."));
    EXPECT_EQ(before.caption, QStringLiteral("Invalid Month To selection"));
    EXPECT_EQ(CheckFromDate(QDate(2011, 11, 1), QDate(2011, 10, 31)).caption,
              QStringLiteral("Invalid Month from selection"));
}

TEST(PvGrid, CellsAreDrawnByTheirDayTodaySelectionAndText) {
    TRowMonth february{2021, 2, {}};
    for (int d = 1; d <= 28; ++d)
        february.days << TMonthDay{d, 0, 0, d == 10};
    const QDate today(2021, 2, 5);
    const struct {
        int gridRow;
        int column;
        bool selected;
        bool showImport;
        const char* text;
        CellShade shade;
        CellFont font;
        bool empty;
    } cases[] = {
        {1, 30, false, false, "", CellShade::NotADay, CellFont::Green, false},
        {1, 3, false, false, "0", CellShade::OddRow, CellFont::Green, true},
        {2, 3, false, true, "1.5", CellShade::EvenRow, CellFont::Red, false},
        {2, 10, false, false, "0.0", CellShade::InRange, CellFont::Green, true},
        {2, 5, false, false, "2", CellShade::Today, CellFont::Green, false},
        {2, 5, true, false, "0.0", CellShade::Selected, CellFont::BoldBlue, false},
        {2, 7, true, true, "0", CellShade::Selected, CellFont::BoldBlue, true},
    };
    for (const auto& c : cases) {
        const CellStyle s = DataCellStyle(february, c.gridRow, c.column, today, c.selected, c.showImport,
                                          QLatin1String(c.text));
        EXPECT_EQ(s.shade, c.shade) << c.column << " " << c.text;
        EXPECT_EQ(s.font, c.font) << c.column << " " << c.text;
        if (c.shade != CellShade::NotADay) {
            EXPECT_EQ(s.drawEmpty, c.empty) << c.column << " " << c.text;
        }
    }
    EXPECT_FALSE(IsDayOfRow(february, 29));
    EXPECT_TRUE(IsDayOfRow(february, 28));
}

TEST(PvGrid, CellKeysAllowOneMinusAndOneDecimalPoint) {
    QString cell;
    for (QChar key : QStringLiteral("1.2.3"))
        if (GridKeyAccepted(key, cell))
            cell += key;
    EXPECT_EQ(cell, QStringLiteral("1.23"));
    cell.clear();
    for (QChar key : QStringLiteral("-4-x5"))
        if (GridKeyAccepted(key, cell))
            cell += key;
    EXPECT_EQ(cell, QStringLiteral("-45"));
    EXPECT_TRUE(GridKeyAccepted(QLatin1Char('\b'), QStringLiteral("1.2")));
    EXPECT_EQ(ReadingsCaption(QDate(2021, 3, 1), false),
              QStringLiteral(" Ohmix - Meter && Inverter readings for: Mon March 1, 2021"));
    EXPECT_EQ(ReadingsCaption(QDate(2021, 3, 1), true),
              QStringLiteral(" Ohmix - Meter && Inverter readings for: Monday March 1, 2021"));
    // The panel beside cell (row 2, day 5) and moved left at the grid's right edge.
    EXPECT_EQ(EntryPanelPosition(2, 5, 20, 30, 10, 1000, 200), QPoint(30 + 150 + 10 - 5, 20 * 5 + 4 - 5));
    EXPECT_EQ(EntryPanelPosition(2, 30, 20, 30, 10, 1000, 200).x(), 30 + 900 + 10 - 5 - 190);
}

TEST(PvEntry, RegisterTotalsAndTheirErrors) {
    const ReadingTotal lower = ReadingDifference(900, 950);
    EXPECT_FALSE(lower.ok);
    EXPECT_EQ(lower.text, QString());
    EXPECT_EQ(lower.error.text, QStringLiteral("Current read value cannot be less than last read value."));
    EXPECT_EQ(lower.error.caption, QStringLiteral("Current value error"));
    EXPECT_EQ(ReadingDifference(0, 950).text, QStringLiteral("0.0"));
    EXPECT_EQ(ReadingDifference(1000.5, 950).text, QStringLiteral("50.50"));
    EXPECT_EQ(CheckExportNotAboveInverter(12, 11).text,
              QStringLiteral("Solar Export value cannot be greater than Inverter output value."));
    EXPECT_TRUE(CheckExportNotAboveInverter(11, 11).text.isEmpty());
    EXPECT_EQ(StepOnLeaving(QStringLiteral("e1Last")).total, PanelTotal::E1);
    EXPECT_FALSE(StepOnLeaving(QStringLiteral("b3Last")).save);
    EXPECT_TRUE(StepOnLeaving(QStringLiteral("inv1Last")).save);
    EXPECT_EQ(StepOnLeaving(QStringLiteral("e1Current")).total, PanelTotal::None);
}

TEST_F(PvReadingsTest, ADayIsStoredOnceWithItsConsumptionAndTheSystemsRates) {
    ASSERT_TRUE(saveDay(QDate(2021, 3, 5), 12, 4, 10).ok());
    ASSERT_TRUE(saveDay(QDate(2021, 3, 5), 14, 5, 11).ok()); // the same day again: updated
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM dayReadings")), 1);
    const auto rows = TOdbcSession(db).rows(
        QStringLiteral(
            "SELECT year, month, day, dateOf, e1TotalKwh, totalConsumption, standardRateKwh, fitRateKwh, "
            "meterCharge, gstRate FROM dayReadings WHERE pvId = ?"),
        {pv});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(VariantText(rows[0][0]), QStringLiteral("2021"));
    EXPECT_EQ(rows[0][1].toInt(), 3);
    EXPECT_EQ(rows[0][2].toInt(), 5);
    EXPECT_EQ(VariantText(rows[0][3]), QStringLiteral("2021/03/05"));
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 14);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 9); // import minus export
    EXPECT_DOUBLE_EQ(rows[0][6].toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(rows[0][7].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(rows[0][8].toDouble(), 1.1);
    EXPECT_DOUBLE_EQ(rows[0][9].toDouble(), 10);

    const std::optional<DayReading> loaded = LoadDayReading(db, pv, QDate(2021, 3, 5));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->id.has_value());
    EXPECT_DOUBLE_EQ(loaded->b3TotalKwh, 5);
    EXPECT_FALSE(LoadDayReading(db, pv, QDate(2021, 3, 6)).has_value());

    // Export above the inverter's output is refused and nothing changes.
    DayReading wrong = *loaded;
    wrong.b3TotalKwh = 20;
    EXPECT_EQ(SaveDayReading(db, pv, QDate(2021, 3, 5), wrong).caption,
              QStringLiteral("Current value error"));
    EXPECT_DOUBLE_EQ(LoadDayReading(db, pv, QDate(2021, 3, 5))->b3TotalKwh, 5);

    EXPECT_EQ(DeleteQuestion(QDate(2021, 3, 5)).text,
              QStringLiteral("Are you sure you want to delete readings for \r\n\r\nFriday March 5, 2021"));
    ASSERT_TRUE(DeleteDayReading(db, pv, QDate(2021, 3, 5)).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM dayReadings")), 0);
}

TEST_F(PvReadingsTest, ANewDayTakesItsLastReadsFromTheLatestStoredDay) {
    DayReading first;
    first.e1Current = 950;
    first.b3Current = 120;
    first.inv1Current = 300;
    ASSERT_TRUE(SaveDayReading(db, pv, QDate(2021, 6, 1), first).ok());
    const DayReading next = PrepareNewDayReading(db, pv, 2021);
    EXPECT_DOUBLE_EQ(next.e1Last, 950);
    EXPECT_DOUBLE_EQ(next.b3Last, 120);
    EXPECT_DOUBLE_EQ(next.inv1Last, 300);
    EXPECT_EQ(next.e1Current, 0);
    EXPECT_EQ(next.e1TotalKwh, 0);
    EXPECT_FALSE(next.id.has_value());
    EXPECT_DOUBLE_EQ(PrepareNewDayReading(db, pv, 2022).e1Last, 0); // another year
}

TEST_F(PvReadingsTest, ASavedDayWritesTheTotalsBackToTheInstallation) {
    ASSERT_TRUE(saveDay(QDate(2021, 3, 1), 5, 10, 14).ok());
    ASSERT_TRUE(saveDay(QDate(2021, 3, 2), 15, 20, 26).ok());
    PvTotals::Totals totals;
    ASSERT_TRUE(PvTotals::ShowAllTimeTotals(db, pv, totals).ok());
    ASSERT_TRUE(totals.shown);
    ASSERT_TRUE(WriteBackToPv(db, pv, totals).ok());
    const auto rows =
        TOdbcSession(db).rows(QStringLiteral("SELECT newRoiYears, roiYears, averagePerDay, "
                                             "adjustedForExport, yearlyGeneratedHrs, totalGenerated, "
                                             "dailyEstKwh, estDailyUse, yearlyImportHrs, estDailyImport, "
                                             "standardRateKwh FROM pv WHERE id = ?"),
                              {pv});
    ASSERT_EQ(rows.size(), 1u);
    const QVariantList& r = rows[0];
    EXPECT_DOUBLE_EQ(r[0].toDouble(), 1.44); // 5000 / (19 / 2 x 365)
    EXPECT_DOUBLE_EQ(r[1].toDouble(), r[0].toDouble());
    EXPECT_DOUBLE_EQ(r[2].toDouble(), 15); // 30 kWh exported over 2 days
    EXPECT_DOUBLE_EQ(r[3].toDouble(), 15);
    EXPECT_DOUBLE_EQ(r[4].toDouble(), 15 * 365);
    EXPECT_DOUBLE_EQ(r[5].toDouble(), 40); // generated
    EXPECT_DOUBLE_EQ(r[6].toDouble(), 40);
    EXPECT_DOUBLE_EQ(r[7].toDouble(), 10); // consumed: 40 - 30
    EXPECT_DOUBLE_EQ(r[8].toDouble(), 5 * 365);
    EXPECT_DOUBLE_EQ(r[9].toDouble(), 10);
    EXPECT_DOUBLE_EQ(r[10].toDouble(), 0.2);

    // Without totals shown nothing is written.
    ASSERT_TRUE(db.ExecParams(QStringLiteral("UPDATE pv SET averagePerDay = 99 WHERE id = ?"), {pv}));
    ASSERT_TRUE(WriteBackToPv(db, pv, PvTotals::Totals{}).ok());
    EXPECT_EQ(count(QStringLiteral("SELECT averagePerDay FROM pv WHERE id = ?"), {pv}), 99);
}

TEST_F(PvReadingsTest, TheDateRangeIsKeptPerSystem) {
    TResult result;
    EXPECT_FALSE(LoadPvDefaults(db, pv, &result).has_value()); // none yet: the default row is made
    EXPECT_TRUE(result.ok());
    std::optional<PvTotals::DateRange> range = LoadPvDefaults(db, pv);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->from, QDate(2011, 1, 1));
    EXPECT_EQ(range->to, QDate(2011, 12, 31));

    ASSERT_TRUE(SavePvDefaults(db, pv, QDate(2021, 2, 14), QDate(2021, 4, 3)).ok());
    range = LoadPvDefaults(db, pv);
    EXPECT_EQ(range->from, QDate(2021, 2, 1));
    EXPECT_EQ(range->to, QDate(2021, 4, 30));
    ASSERT_TRUE(SavePvDefaults(db, pv, QDate(2021, 11, 1), QDate(2022, 2, 10)).ok());
    range = LoadPvDefaults(db, pv);
    EXPECT_EQ(range->from, QDate(2021, 11, 1));
    EXPECT_EQ(range->to, QDate(2022, 2, 28));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pvDefaults WHERE pvId = ?"), {pv}), 1);
}

} // namespace
