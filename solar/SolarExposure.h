#pragma once

#include "framework/KorvelMessages.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TKorvelODBConnect;

// The weather bureau's daily global solar exposure of one station and year: its page read into
// twelve months of daily values, the conversion to kWh, the chart points, the station records of
// the `bomUrl` table (solar exposure database) and a month's solar export from the meter
// readings (meter database).
namespace SolarExposure {

// The caption of the fetch's messages.
inline const QString kCaption = QStringLiteral("BOM Solar Exposure");

// One calendar month of daily values in megajoules per square metre; index = day of month - 1.
// Days the month does not have are 0.
struct TSolarExMonth {
    QList<float> values;
};

// What a page of the bureau holds.
struct BomPage {
    QString year;                // the year selected on the page
    QString station;             // the station's name as the page shows it
    QString latitudeText;        // lbLat: "-34.93 Degrees"
    QString longitudeText;       // lbLon
    QString elevationText;       // lbEl: "29 m"
    QList<TSolarExMonth> months; // exactly 12, January first, 31 values each
};

struct BomPageResult {
    bool parsed = false; // true: page holds the year's values
    TResult result;      // what to tell when not parsed (text and caption; the kind gives the icon)
    BomPage page;
};

// Reads a page. A page that is not the bureau's daily solar exposure page (another layout, an
// error page, a year without values) is not parsed, with a message that says what is wrong;
// the bureau's "temporarily unavailable" page gives its own information message.
BomPageResult ParseBomPage(const QByteArray& page, const QString& address = QString());

// What the window keeps of the bureau's pages: the last page that was read. A fetch that fails or
// brings a page that cannot be read changes nothing of it.
struct ExposureState {
    std::optional<BomPage> page; // empty before the first page was read
    bool fetched() const { return page.has_value(); }
    const QList<TSolarExMonth>& months() const;
    // Keeps the page of a successful fetch; returns what to tell (no text on success).
    TResult take(const BomPageResult& fetched);
};

// --- units and chart points ---

enum class ExposureUnit { Megajoule, KilowattHour };
// One kWh per 3.58 MJ, as the window has always converted (not 3.6).
constexpr double kKwhPerMegajoule = 0.2793296089385474805;
double MegajouleToKwh(double megajoules);
double InUnit(double megajoules, ExposureUnit unit);
// The caption of the unit's button, which is also the left axis title.
QString UnitCaption(ExposureUnit unit);

struct ChartPoint {
    QString label; // the day of the month
    double value = 0;
};
// The first `days` values of a month (all of them when it has fewer) as points labelled 1, 2, ...
QList<ChartPoint> MonthPoints(const TSolarExMonth& month, ExposureUnit unit, int days = 31);
// "Show all months": every month's points, as many per month as January has values.
QList<QList<ChartPoint>> AllMonthsPoints(const QList<TSolarExMonth>& months, ExposureUnit unit);
// The title of month series i (0 to 11): "Jan" to "Dec".
QString MonthSeriesTitle(int monthIndex);

// --- station records (bomUrl) ---

struct BomStation {
    qint64 id = 0;
    QString url;
    QString station;
    qint64 meterId = -1; // the meter the station is linked to; -1 when none
};
// The stations by name, and an error that says why when they cannot be read.
struct StationList {
    QList<BomStation> stations;
    TResult result;
};
StationList ListStations(TKorvelODBConnect& db);
std::optional<BomStation> StationByUrl(TKorvelODBConnect& db, const QString& url);
std::optional<BomStation> StationById(TKorvelODBConnect& db, qint64 id);
// Keeps a page address with its station name. An address that is saved already is left as it is
// (the result says so); an empty one is refused.
TResult SaveStation(TKorvelODBConnect& db, const QString& url, const QString& station);
TResult DeleteQuestion();
TResult DeleteStation(TKorvelODBConnect& db, qint64 id);
TResult LinkStation(TKorvelODBConnect& db, qint64 stationId, qint64 meterId);
TResult BreakStationLink(TKorvelODBConnect& db, qint64 stationId);

// The meters of the meter database for the NMI combo box, by address.
struct MeterItem {
    qint64 id = 0;
    QString nmi;
};
struct MeterList {
    QList<MeterItem> meters;
    TResult result; // an error that says why when the meters cannot be read
};
MeterList ListMeters(TKorvelODBConnect& meterDb);
// The twelve month names of the meter database's Months table, January first, as the month combo
// box lists them; a name the table lacks is the English one.
QStringList MonthNames(TKorvelODBConnect& meterDb);
inline const QString kNoMeterLink = QStringLiteral("No link to an NMI ...");
inline const QString kAllMonthsItem = QStringLiteral("Show ALL Months ...");

// --- a month's solar export of a meter ---

struct MonthExport {
    QList<double> days; // kWh per day, one per day of the month; a day without readings is 0
    double total = 0;
};
// The sums of the readings' solarPart per day of the month for the meter.
TResult ReadMonthExport(TKorvelODBConnect& meterDb, qint64 meterId, int year, int month, MonthExport& out);
// "Solar Export for March, 2021 is 123.45kWh's"
QString MonthExportStatus(int year, int month, double total);

} // namespace SolarExposure
