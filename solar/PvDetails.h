#pragma once

#include "framework/KorvelMessages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TKorvelODBConnect;

// The PV details window's figures and its installations in the `pv` table of the solar exposure
// database: capacity, estimated daily generation and export, the return-on-investment period, the
// installation list, deleting an installation, and which installation the calculator's rates
// belong to after a save.
namespace PvDetails {

// The format of every computed figure of the window.
inline const QString kFigureFormat = QStringLiteral("####0.00");

// The window's figures as numbers read from their shown texts (an empty text is 0).
struct PvFigures {
    double cost = 0;
    double noPanels = 0;
    double panelWatts = 0; // te_PanelKwh: the rating of one panel in watts
    double hoursPerDay = 0;
    double totalKwhCapacity = 0; // kW
    double dailyEstKwh = 0;
    double fitRateKwh = 0;
    double standardRateKwh = 0;
    double estDailyUse = 0;
    double adjustedForExport = 0;
};

// Panels times rating in watts, in kW.
double TotalCapacityKw(double noPanels, double panelWatts);
double DailyEstimateKwh(double hoursPerDay, double totalCapacityKw);
// The daily generation not used in the house (negative when the use is larger).
double DailyExportKwh(double dailyEstKwh, double estDailyUse);
// Years until the cost is paid back: a year's exported kWh (the shown daily export) at the
// feed-in tariff plus a year's kWh used in the house (the smaller of the daily generation and the
// daily use) at the standard rate (single precision, as the window computes it). Empty when
// nothing is earned a year.
std::optional<double> RoiYears(const PvFigures& figures);

// The edits whose Enter or Tab starts a computation, by their field names.
enum class PvEntered { PanelKwh, HoursPerDay, EstDailyUse, FitRateKwh, Other };
PvEntered EnteredField(const QString& fieldName);

struct FigureText {
    QString fieldName; // of the edit that shows it ("totalKwhCapacity", "roiYears", ...)
    QString text;
};
struct PvEntryOutcome {
    QList<FigureText> figures; // in the order they are computed
    bool openRateCalculator = false;
};
// What Enter or Tab in an edit does: the figures it computes from the shown figures, or the
// average rate calculator to open (leaving the feed-in tariff).
PvEntryOutcome AfterEntry(PvEntered field, const PvFigures& shown);

// The fields a computation reads from what the window shows, by field name.
QStringList FieldsReadBy(PvEntered field);
// The figures a computation needs, read from the shown texts (textOf gives a field's text). The
// first text that is no number stops the reading: badField names that field, badText is its text.
struct ShownFigures {
    PvFigures figures;
    QString badField;
    QString badText;
};
ShownFigures ReadShownFigures(PvEntered field, const std::function<QString(const QString&)>& textOf);

// Rates and charges keep every stored digit when shown (a feed-in tariff of 0.071 is not 0.07):
// the record shows them and a later save writes back, so the two-place figure format would
// change what was entered.
bool ShownInFull(const QString& fieldName);
// A stored number as such a field shows it: a plain decimal without grouping; any other text as
// it stands.
QString FullText(const QString& storedValue);

// --- the pv table ---

inline const QString kPvTable = QStringLiteral("pv");
// The select the record agent fills the panel from: the installation's row in catalogue order.
QString InstallationRowSelect(qint64 id);
// The condition of the record agent's UPDATE of an installation's row.
QString InstallationRowCondition(qint64 id);

struct PvListItem {
    qint64 id = 0;
    QString identity;
};
// The installations by name (the identity combo box); an error ("Ohmix - PV Details") when they
// could not be read.
struct PvInstallations {
    QList<PvListItem> items;
    TResult result;
};
PvInstallations ListInstallations(TKorvelODBConnect& db);
// The newest installation: the one an INSERT has just made.
std::optional<qint64> NewestInstallationId(TKorvelODBConnect& db);

// The installation the kept rate set is written for after a save: after an add the installation
// just made, after an edit the installation that was edited.
qint64 RatesInstallationAfterSave(bool added, qint64 editedId, qint64 newestId);

// The question asked before an installation is deleted (Yes/No, error icon).
TResult DeleteQuestion(const QString& identity);
// Deletes the installation's pvData rows, its rate set and then its pv row, in one transaction.
TResult DeleteInstallation(TKorvelODBConnect& db, qint64 id);

} // namespace PvDetails
