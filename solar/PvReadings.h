#pragma once

#include "framework/KorvelMessages.h"
#include "solar/PvTotals.h"

#include <QDate>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

class TKorvelODBConnect;

// The daily meter and inverter readings of a PV system (`dayReadings`, `pvDefaults` and `pv` of
// the solar exposure database): the month grid of twelve rows, a day's reading with its totals,
// saving and deleting a day, what a saved day writes back to the installation, the date range
// kept per system, and the grid's drawing and key rules.
namespace PvReadings {

// One day of a grid row.
struct TMonthDay {
    int day = 0;
    double exportKwh = 0; // b3TotalKwh
    double importKwh = 0; // e1TotalKwh
    bool inRange = false;
};

// One grid row: a month of a year, one TMonthDay per day of that month.
struct TRowMonth {
    int year = 0;
    int month = 0;
    QList<TMonthDay> days;
};

constexpr int kGridRows = 12;

// Twelve rows from the month of `from`: the months after December continue in the next year.
std::vector<TRowMonth> BuildGridRows(const QDate& from);
// The rows with the system's stored days filled in.
TResult LoadGridRows(TKorvelODBConnect& db, qint64 pvId, const QDate& from, std::vector<TRowMonth>& rows);
// Marks the days from `from` to `to` (the refresh button), and only those.
void MarkInRange(std::vector<TRowMonth>& rows, const QDate& from, const QDate& to);

// The cell of a day as the grid shows it after loading: import or export as a plain number.
QString CellText(const TMonthDay& day, bool showImport);
// The cell of a day just saved: its export, "###0".
QString SavedCellText(double exportKwh);
// Column 0 of a row: "Jan" to "Dec".
QString RowLabel(const TRowMonth& row);
// "Plot for March 2021".
QString PlotForCaption(const TRowMonth& row);
// " Ohmix - Meter && Inverter readings for: Mon March 1, 2021" (long weekday names when asked).
QString ReadingsCaption(const QDate& date, bool longWeekday);

// How a data cell is drawn.
enum class CellShade {
    NotADay,  // olive: a day the row's month does not have
    InRange,  // the info background
    OddRow,   // silver
    EvenRow,  // the light 3-D colour
    Today,    // aqua
    Selected, // yellow, with a bold blue font
};
enum class CellFont { Red, Green, BoldBlue };
struct CellStyle {
    CellShade shade = CellShade::OddRow;
    CellFont font = CellFont::Green;
    bool drawEmpty = false; // the text is not drawn ("0", and "0.0" unless selected)
};
// The style of the cell of day `column` in grid row `gridRow` (1 to 12) showing `text`.
CellStyle DataCellStyle(const TRowMonth& row, int gridRow, int column, const QDate& today, bool selected,
                        bool showImport, const QString& text);
// Whether a day can be selected in the row (columns beyond the month's days cannot).
bool IsDayOfRow(const TRowMonth& row, int column);
// The key filter of the grid's cells: Backspace, digits, one "-" and one ".".
bool GridKeyAccepted(QChar key, const QString& cellText);
// Where the entry panel goes beside the selected cell (grid coordinates of its parent).
QPoint EntryPanelPosition(int row, int column, int rowHeight, int columnWidth, int gridLeft,
                          int gridClientWidth, int panelWidth);

// --- a day's reading ---

struct DayReading {
    std::optional<qint64> id;                               // the stored row; empty for a day not stored yet
    double e1Current = 0, e1Last = 0, e1TotalKwh = 0;       // import register
    double b3Current = 0, b3Last = 0, b3TotalKwh = 0;       // solar export register ("Solar (B1)")
    double inv1Current = 0, inv1Last = 0, inv1TotalKwh = 0; // inverter total
};

// The stored reading of the day; empty when the day has none (or it cannot be read).
std::optional<DayReading> LoadDayReading(TKorvelODBConnect& db, qint64 pvId, const QDate& date);
// A new day: every value 0 but the last reads, which are the this-reads of the latest reading
// stored for the year.
DayReading PrepareNewDayReading(TKorvelODBConnect& db, qint64 pvId, int year);

// Which total leaving a field of the entry panel computes, and whether the day is then saved.
enum class PanelTotal { None, E1, B3, Inverter };
struct PanelStep {
    PanelTotal total = PanelTotal::None;
    bool save = false; // after the inverter's total, when export does not exceed it
};
PanelStep StepOnLeaving(const QString& fieldName);

// A register's total: this read minus last read ("####0.00"); "0.0" when this read is 0; a this
// read below the last read is an error (the focus goes back to this read).
struct ReadingTotal {
    bool ok = true;
    QString text;
    double value = 0;
    TResult error;
};
ReadingTotal ReadingDifference(double current, double last);
TResult CheckExportNotAboveInverter(double b3TotalKwh, double inv1TotalKwh);

struct PvRates {
    std::optional<double> cost, fitRateKwh, standardRateKwh, meterCharge;
};
std::optional<PvRates> LoadPvRates(TKorvelODBConnect& db, qint64 pvId);

// Stores the day (made when it has no row, updated when it has) with its consumption and the
// system's rates. Export above the inverter's output is refused.
TResult SaveDayReading(TKorvelODBConnect& db, qint64 pvId, const QDate& date, const DayReading& reading);
TResult DeleteQuestion(const QDate& date);
TResult DeleteDayReading(TKorvelODBConnect& db, qint64 pvId, const QDate& date);

// What a saved day writes back into the installation's pv row, from the all-time totals shown.
struct PvWriteBack {
    std::optional<double> newRoiYears; // also roiYears; empty when the system has no payback period
    double averagePerDay = 0;          // also adjustedForExport
    double yearlyGeneratedHrs = 0;     // averagePerDay * 365
    double totalGenerated = 0;         // the inverter's generated total; also dailyEstKwh
    std::optional<double> standardRateKwh;
    double estDailyUse = 0;     // the inverter's consumed total
    double yearlyImportHrs = 0; // nett daily kWh * 365
    double estDailyImport = 0;  // import daily kWh
};
// Empty when the totals are not shown (nothing is written then).
std::optional<PvWriteBack> WriteBackFigures(const PvTotals::Totals& totals,
                                            std::optional<double> standardRateKwh);
TResult WriteBackToPv(TKorvelODBConnect& db, qint64 pvId, const PvTotals::Totals& totals);

// --- the date range kept per system ---

// The range last used for the system: the 1st of its start month to the last day of its end month.
// A system without a kept range gets the default one stored and the result is empty (the pickers
// keep their dates).
std::optional<PvTotals::DateRange> LoadPvDefaults(TKorvelODBConnect& db, qint64 pvId,
                                                  TResult* result = nullptr);
TResult SavePvDefaults(TKorvelODBConnect& db, qint64 pvId, const QDate& from, const QDate& to);
// The checks of a newly chosen From or To date: a range whose To month lies before its From month
// is refused with the window's messages.
TResult CheckFromDate(const QDate& from, const QDate& to);
TResult CheckToDate(const QDate& from, const QDate& to);

} // namespace PvReadings
