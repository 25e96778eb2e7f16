#include "solar/SolarExposure.h"

#include "core/Dates.h"
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelODBConnect.h"
#include "solar/SolarFigures.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace SolarExposure {

namespace {

constexpr int kMonths = 12;
constexpr int kDays = 31;

const QString kUnavailable = QStringLiteral("Historical weather data temporarily unavailable");

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// The character references the bureau's pages use in names and cells.
QString plainText(QString html) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    html.remove(tags);
    html.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    html.replace(QLatin1String("&#39;"), QLatin1String("'"));
    html.replace(QLatin1String("&#039;"), QLatin1String("'"));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html.simplified();
}

// The text after `marker` (searched from `from`) up to the next "<"; `from` moves past it.
QString textAfter(const QString& text, const QString& marker, qsizetype& from) {
    const qsizetype at = text.indexOf(marker, from);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    qsizetype end = text.indexOf(QLatin1Char('<'), start);
    if (end < 0)
        end = text.size();
    from = end;
    return plainText(text.mid(start, end - start));
}

// The title attribute of the next abbr element from `from`; `from` moves past it.
QString nextAbbrTitle(const QString& text, qsizetype& from) {
    const QString marker = QStringLiteral("<abbr title=\"");
    const qsizetype at = text.indexOf(marker, from);
    if (at < 0)
        return QString();
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    if (end < 0)
        return QString();
    from = end;
    return text.mid(start, end - start);
}

QString joined(const QString& value, const QString& unit) {
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

void readLocation(const QString& text, BomPage& page) {
    qsizetype at = text.indexOf(QLatin1String("id=\"latitude\""));
    if (at < 0)
        return;
    const QString latitude = textAfter(text, QStringLiteral("</abbr></strong>"), at);
    page.latitudeText = joined(latitude, KorvelSql::PrettyText(nextAbbrTitle(text, at)));
    const QString longitude = textAfter(text, QStringLiteral("</abbr></strong>"), at);
    page.longitudeText = joined(longitude, KorvelSql::PrettyText(nextAbbrTitle(text, at)));
    const qsizetype elevationAt = text.indexOf(QLatin1String("Elevation"), at);
    if (elevationAt < 0)
        return;
    at = elevationAt;
    const QString elevation = textAfter(text, QStringLiteral(": </strong>"), at);
    const QString unit = textAfter(text, QStringLiteral("<abbr title=\"metres\">"), at);
    page.elevationText = joined(elevation, unit);
}

BomPageResult refused(const QString& why, const QString& address) {
    BomPageResult r;
    QString text = why;
    if (!address.isEmpty())
        text += QStringLiteral("\r\n\r\nAddress: ") + address;
    r.result = TResult::Error(text, kCaption);
    return r;
}

} // namespace

BomPageResult ParseBomPage(const QByteArray& bytes, const QString& address) {
    const QString text = decode(bytes);
    if (text.contains(kUnavailable)) {
        BomPageResult r;
        r.result = TResult::Done(
            QStringLiteral("Bureau of Meteorology reports \"Historical weather data temporarily "
                           "unavailable\" Please try again in 30 minutes."),
            QStringLiteral("Data unavailable."));
        return r;
    }
    BomPage page;
    static const QRegularExpression selectedYear(
        QStringLiteral("<option selected=\"selected\" value=\"(\\d{4})"));
    const QRegularExpressionMatch year = selectedYear.match(text);
    if (year.hasMatch())
        page.year = year.captured(1);
    qsizetype stationAt = 0;
    page.station = textAfter(text, QStringLiteral("<span id=\"station\">"), stationAt);
    readLocation(text, page);

    // The table: one row per day of the month, its day in the row's heading and then a cell per
    // month, January to December. Summary rows follow the days; "Lowest daily" ends the table.
    static const QRegularExpression rowPattern(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                               QRegularExpression::DotMatchesEverythingOption |
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression headPattern(QStringLiteral("<th[^>]*scope=\"row\"[^>]*>(.*?)</th>"),
                                                QRegularExpression::DotMatchesEverythingOption |
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellPattern(QStringLiteral("<td([^>]*)>(.*?)</td>"),
                                                QRegularExpression::DotMatchesEverythingOption |
                                                    QRegularExpression::CaseInsensitiveOption);
    QList<TSolarExMonth> months(kMonths);
    int dayRows = 0;
    bool anyValue = false;
    auto rows = rowPattern.globalMatch(text);
    while (rows.hasNext()) {
        const QString row = rows.next().captured(1);
        const QRegularExpressionMatch head = headPattern.match(row);
        if (!head.hasMatch())
            continue; // the column headings
        const QString heading = plainText(head.captured(1));
        if (heading.contains(QLatin1String("Lowest daily")))
            break;
        bool isNumber = false;
        const int day = heading.toInt(&isNumber);
        if (!isNumber)
            continue; // a summary row
        if (day != dayRows + 1)
            return refused(
                QStringLiteral("The page's table of daily solar exposure is not laid out as expected: "
                               "the row for day %1 follows %2.")
                    .arg(heading, dayRows == 0 ? QStringLiteral("the headings")
                                               : QStringLiteral("day %1").arg(dayRows)),
                address);
        QList<float> values;
        auto cells = cellPattern.globalMatch(row.mid(head.capturedEnd()));
        while (cells.hasNext()) {
            const QRegularExpressionMatch cell = cells.next();
            const int monthNo = int(values.size()) + 1;
            if (cell.captured(1).contains(QLatin1String("notDay"))) {
                values << 0.0f; // a day the month does not have
                continue;
            }
            const QString content = plainText(cell.captured(2));
            if (content.isEmpty()) {
                values << 0.0f; // no observation
                continue;
            }
            bool ok = false;
            const float value = content.toFloat(&ok);
            if (!ok || !std::isfinite(value) || value < 0)
                return refused(
                    QStringLiteral("The page's table of daily solar exposure is not laid out as expected: "
                                   "day %1 of %2 holds \"%3\", not a number of megajoules.")
                        .arg(QString::number(day), Dates::MonthName(monthNo, 0), content.left(40)),
                    address);
            values << value;
            anyValue = true;
        }
        if (values.size() != kMonths)
            return refused(
                QStringLiteral("The page's table of daily solar exposure is not laid out as expected: the "
                               "row for day %1 has %2 cells where one per month (12) was expected.")
                    .arg(day)
                    .arg(values.size()),
                address);
        for (int m = 0; m < kMonths; ++m)
            months[m].values << values[m];
        if (++dayRows == kDays)
            break;
    }
    if (dayRows == 0)
        return refused(
            QStringLiteral("The page holds no table of daily solar exposure: it is not the weather bureau's "
                           "daily solar exposure page of a station and year, or the address is wrong."),
            address);
    if (dayRows != kDays)
        return refused(
            QStringLiteral("The page's table of daily solar exposure is not laid out as expected: it ends "
                           "after day %1 where it has a row for each of the 31 days.")
                .arg(dayRows),
            address);
    if (!anyValue)
        return refused(
            QStringLiteral("The page holds no solar exposure values for %1%2: the bureau has none for that "
                           "year (yet).")
                .arg(page.year.isEmpty() ? QStringLiteral("its year") : page.year,
                     page.station.isEmpty() ? QString() : QStringLiteral(" at ") + page.station),
            address);
    page.months = months;
    BomPageResult r;
    r.parsed = true;
    r.page = page;
    return r;
}

const QList<TSolarExMonth>& ExposureState::months() const {
    static const QList<TSolarExMonth> none;
    return page ? page->months : none;
}

TResult ExposureState::take(const BomPageResult& fetched) {
    if (!fetched.parsed)
        return fetched.result;
    page = fetched.page;
    return TResult::Done();
}

double MegajouleToKwh(double megajoules) {
    return megajoules * kKwhPerMegajoule;
}

double InUnit(double megajoules, ExposureUnit unit) {
    return unit == ExposureUnit::KilowattHour ? MegajouleToKwh(megajoules) : megajoules;
}

QString UnitCaption(ExposureUnit unit) {
    return unit == ExposureUnit::KilowattHour ? QStringLiteral("Kilowatt hour") : QStringLiteral("Megajoule");
}

QList<ChartPoint> MonthPoints(const TSolarExMonth& month, ExposureUnit unit, int days) {
    QList<ChartPoint> points;
    const int n = std::min(days, int(month.values.size()));
    for (int j = 0; j < n; ++j)
        points << ChartPoint{QString::number(j + 1), InUnit(double(month.values[j]), unit)};
    return points;
}

QList<QList<ChartPoint>> AllMonthsPoints(const QList<TSolarExMonth>& months, ExposureUnit unit) {
    QList<QList<ChartPoint>> series;
    if (months.isEmpty())
        return series;
    const int days = int(months.first().values.size());
    for (const TSolarExMonth& month : months)
        series << MonthPoints(month, unit, days);
    return series;
}

QString MonthSeriesTitle(int monthIndex) {
    return Dates::MonthName(monthIndex + 1, 1);
}

// --- stations ---

namespace {

BomStation stationOf(const QVariantList& row) {
    const QVariant meter = row.value(3);
    return BomStation{row.value(0).toLongLong(), VariantText(row.value(1)), VariantText(row.value(2)),
                      meter.isNull() || VariantText(meter).isEmpty() ? -1 : meter.toLongLong()};
}

std::optional<BomStation> oneStation(TKorvelODBConnect& db, const QString& where, const QVariant& key) {
    std::optional<BomStation> found;
    TOdbcSession(db).query(QStringLiteral("SELECT id, url, station, nmi FROM bomUrl WHERE ") + where, {key},
                           [&found](const QVariantList& row) {
                               found = stationOf(row);
                               return false;
                           });
    return found;
}

TResult exec(TKorvelODBConnect& db, const QString& sql, const QVariantList& params, const QString& what) {
    if (db.ExecParams(sql, params))
        return TResult::Done();
    return TResult::Error(QStringLiteral("The station could not be %1: %2").arg(what, db.LastError()),
                          kCaption);
}

} // namespace

StationList ListStations(TKorvelODBConnect& db) {
    StationList list;
    TOdbcSession session(db);
    const bool ok = session.isOpen() &&
                    session.query(QStringLiteral("SELECT id, url, station, nmi FROM bomUrl ORDER BY station"),
                                  {}, [&list](const QVariantList& row) {
                                      list.stations << stationOf(row);
                                      return true;
                                  });
    if (!ok)
        list.result = TResult::Error(
            QStringLiteral("The weather stations could not be read: %1").arg(session.lastError()), kCaption);
    return list;
}

std::optional<BomStation> StationByUrl(TKorvelODBConnect& db, const QString& url) {
    return oneStation(db, QStringLiteral("url = ?"), url);
}

std::optional<BomStation> StationById(TKorvelODBConnect& db, qint64 id) {
    return oneStation(db, QStringLiteral("id = ?"), id);
}

TResult SaveStation(TKorvelODBConnect& db, const QString& url, const QString& station) {
    const QString address = url.trimmed();
    if (address.isEmpty())
        return TResult::Warning(QStringLiteral("Enter or paste the address of the bureau's page first."),
                                kCaption);
    if (StationByUrl(db, address))
        return TResult::Done(QStringLiteral("This address is saved already."), kCaption);
    return exec(db, QStringLiteral("INSERT INTO bomUrl(url, station) VALUES(?, ?)"),
                {address, station.trimmed()}, QStringLiteral("saved"));
}

TResult DeleteQuestion() {
    return TResult::Question(QStringLiteral("Are you sure you want to dlete this record. Y/N "),
                             QStringLiteral("Cancel"));
}

TResult DeleteStation(TKorvelODBConnect& db, qint64 id) {
    return exec(db, QStringLiteral("DELETE FROM bomUrl WHERE id = ?"), {id}, QStringLiteral("deleted"));
}

TResult LinkStation(TKorvelODBConnect& db, qint64 stationId, qint64 meterId) {
    return exec(db, QStringLiteral("UPDATE bomUrl SET nmi = ? WHERE id = ?"), {meterId, stationId},
                QStringLiteral("linked"));
}

TResult BreakStationLink(TKorvelODBConnect& db, qint64 stationId) {
    return exec(db, QStringLiteral("UPDATE bomUrl SET nmi = -1 WHERE id = ?"), {stationId},
                QStringLiteral("unlinked"));
}

MeterList ListMeters(TKorvelODBConnect& meterDb) {
    MeterList list;
    TOdbcSession session(meterDb);
    const bool ok =
        session.isOpen() &&
        session.query(QStringLiteral("SELECT id, NMI FROM Meter ORDER BY Address"), {},
                      [&list](const QVariantList& row) {
                          list.meters << MeterItem{row.value(0).toLongLong(), VariantText(row.value(1))};
                          return true;
                      });
    if (!ok)
        list.result = TResult::Error(
            QStringLiteral("The meters could not be read: %1").arg(session.lastError()), kCaption);
    return list;
}

QStringList MonthNames(TKorvelODBConnect& meterDb) {
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << Dates::MonthName(m, 0);
    TOdbcSession session(meterDb);
    if (session.isOpen())
        session.query(QStringLiteral("SELECT id, month FROM Months ORDER BY id"), {},
                      [&names](const QVariantList& row) {
                          const int id = row.value(0).toInt();
                          const QString name = VariantText(row.value(1)).trimmed();
                          if (id >= 1 && id <= 12 && !name.isEmpty())
                              names[id - 1] = name;
                          return true;
                      });
    return names;
}

TResult ReadMonthExport(TKorvelODBConnect& meterDb, qint64 meterId, int year, int month, MonthExport& out) {
    out = MonthExport{};
    const QDate first(year, month, 1);
    if (!first.isValid())
        return TResult::Error(QStringLiteral("%1/%2 is not a month.").arg(year).arg(month), kCaption);
    const int days = first.daysInMonth();
    out.days = QList<double>(days, 0.0);
    // One query for the month: the days are the texts "yyyy/MM/dd" of the readings.
    TOdbcSession session(meterDb);
    const bool ok =
        session.isOpen() &&
        session.query(QStringLiteral(
                          "SELECT pollDate, SUM(solarPart) FROM readings WHERE meterId = ? AND pollDate >= ? "
                          "AND pollDate <= ? GROUP BY pollDate"),
                      {meterId, first.toString(QStringLiteral("yyyy/MM/dd")),
                       QDate(year, month, days).toString(QStringLiteral("yyyy/MM/dd"))},
                      [&out, days](const QVariantList& row) {
                          const int day = VariantText(row.value(0)).right(2).toInt();
                          if (day >= 1 && day <= days)
                              out.days[day - 1] += row.value(1).toDouble();
                          return true;
                      });
    if (!ok)
        return TResult::Error(
            QStringLiteral("The solar export could not be read: %1").arg(session.lastError()), kCaption);
    for (double kwh : out.days)
        out.total += kwh;
    return TResult::Done();
}

QString MonthExportStatus(int year, int month, double total) {
    return QStringLiteral("Solar Export for %1, %2 is %3kWh's")
        .arg(Dates::MonthName(month, 0), QString::number(year),
             SolarFigures::Text(total, QStringLiteral("####0.00")));
}

} // namespace SolarExposure
