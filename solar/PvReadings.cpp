#include "solar/PvReadings.h"

#include "core/Dates.h"
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelODBConnect.h"
#include "solar/SolarFigures.h"

namespace PvReadings {

namespace {

const QString kTotalFormat = QStringLiteral("####0.00");
const QString kReadingsCaption = QStringLiteral("Ohmix - Meter & Inverter readings");

QString yearText(int year) {
    return QString::number(year);
}

std::optional<double> optionalNumber(const QVariant& v) {
    if (v.isNull() || VariantText(v).isEmpty())
        return std::nullopt;
    return v.toDouble();
}

QVariant bound(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant();
}

int monthIndex(int year, int month) {
    return year * 12 + month - 1;
}

} // namespace

std::vector<TRowMonth> BuildGridRows(const QDate& from) {
    std::vector<TRowMonth> rows;
    int year = from.year();
    int month = from.month();
    for (int r = 0; r < kGridRows; ++r) {
        TRowMonth row;
        row.year = year;
        row.month = month;
        const int days = QDate(year, month, 1).daysInMonth();
        for (int d = 1; d <= days; ++d)
            row.days << TMonthDay{d, 0, 0, false};
        rows.push_back(row);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return rows;
}

TResult LoadGridRows(TKorvelODBConnect& db, qint64 pvId, const QDate& from, std::vector<TRowMonth>& rows) {
    rows = BuildGridRows(from);
    const TRowMonth& last = rows.back();
    const QDate first(rows.front().year, rows.front().month, 1);
    const QDate end = QDate(last.year, last.month, 1).addMonths(1).addDays(-1);
    const int firstIndex = monthIndex(first.year(), first.month());
    TOdbcSession session(db);
    const bool ok =
        session.isOpen() &&
        session.query(QStringLiteral("SELECT year, month, day, b3TotalKwh, e1TotalKwh FROM dayReadings "
                                     "WHERE pvId = ? AND dateOf >= ? AND dateOf <= ? ORDER BY dateOf"),
                      {pvId, KorvelSql::DateToSqlString(first), KorvelSql::DateToSqlString(end)},
                      [&](const QVariantList& row) {
                          const int r = monthIndex(VariantText(row.value(0)).toInt(), row.value(1).toInt()) -
                                        firstIndex;
                          const int day = row.value(2).toInt();
                          if (r < 0 || r >= kGridRows || day < 1 || day > rows[size_t(r)].days.size())
                              return true; // matches no row
                          TMonthDay& d = rows[size_t(r)].days[day - 1];
                          d.exportKwh = row.value(3).toDouble();
                          d.importKwh = row.value(4).toDouble();
                          return true;
                      });
    if (!ok)
        return TResult::Error(
            QStringLiteral("The day readings could not be read: %1").arg(session.lastError()),
            kReadingsCaption);
    return TResult::Done();
}

void MarkInRange(std::vector<TRowMonth>& rows, const QDate& from, const QDate& to) {
    for (TRowMonth& row : rows)
        for (TMonthDay& d : row.days) {
            const QDate date(row.year, row.month, d.day);
            d.inRange = date >= from && date <= to;
        }
}

QString CellText(const TMonthDay& day, bool showImport) {
    return SolarFigures::PlainText(showImport ? day.importKwh : day.exportKwh);
}

QString SavedCellText(double exportKwh) {
    return SolarFigures::Text(exportKwh, QStringLiteral("###0"));
}

QString RowLabel(const TRowMonth& row) {
    return Dates::MonthName(row.month, 1);
}

QString PlotForCaption(const TRowMonth& row) {
    return QStringLiteral("Plot for %1 %2").arg(Dates::MonthName(row.month, 0)).arg(row.year);
}

QString ReadingsCaption(const QDate& date, bool longWeekday) {
    return QStringLiteral(" Ohmix - Meter && Inverter readings for: %1 %2 %3, %4")
        .arg(Dates::WeekdayName(date.dayOfWeek(), longWeekday ? 0 : 1), Dates::MonthName(date.month(), 0))
        .arg(date.day())
        .arg(date.year());
}

bool IsDayOfRow(const TRowMonth& row, int column) {
    return column >= 1 && column <= row.days.size();
}

CellStyle DataCellStyle(const TRowMonth& row, int gridRow, int column, const QDate& today, bool selected,
                        bool showImport, const QString& text) {
    CellStyle style;
    style.font = showImport ? CellFont::Red : CellFont::Green;
    if (!IsDayOfRow(row, column)) {
        style.shade = CellShade::NotADay;
        return style;
    }
    if (row.days[column - 1].inRange)
        style.shade = CellShade::InRange;
    else
        style.shade = gridRow % 2 == 1 ? CellShade::OddRow : CellShade::EvenRow;
    if (today == QDate(row.year, row.month, column))
        style.shade = CellShade::Today;
    if (selected) {
        style.shade = CellShade::Selected;
        style.font = CellFont::BoldBlue;
    }
    style.drawEmpty = text == QLatin1String("0") || (text == QLatin1String("0.0") && !selected);
    return style;
}

bool GridKeyAccepted(QChar key, const QString& cellText) {
    if (key == QLatin1Char('\b'))
        return true;
    if (!QStringLiteral("0123456789-.").contains(key))
        return false;
    if ((key == QLatin1Char('-') || key == QLatin1Char('.')) && cellText.contains(key))
        return false;
    return true;
}

QPoint EntryPanelPosition(int row, int column, int rowHeight, int columnWidth, int gridLeft,
                          int gridClientWidth, int panelWidth) {
    const int top = rowHeight * (row + 3) + row * 2 - 5;
    int left = columnWidth + columnWidth * column + gridLeft - 5;
    if (left + panelWidth > gridClientWidth)
        left -= panelWidth - 10;
    return QPoint(left, top);
}

// --- a day's reading ---

namespace {

const char* const kReadingColumns =
    "id, e1Current, e1Last, e1TotalKwh, b3Current, b3Last, b3TotalKwh, inv1Current, inv1Last, inv1TotalKwh";

DayReading readingOf(const QVariantList& row) {
    DayReading r;
    r.id = row.value(0).toLongLong();
    r.e1Current = row.value(1).toDouble();
    r.e1Last = row.value(2).toDouble();
    r.e1TotalKwh = row.value(3).toDouble();
    r.b3Current = row.value(4).toDouble();
    r.b3Last = row.value(5).toDouble();
    r.b3TotalKwh = row.value(6).toDouble();
    r.inv1Current = row.value(7).toDouble();
    r.inv1Last = row.value(8).toDouble();
    r.inv1TotalKwh = row.value(9).toDouble();
    return r;
}

QVariant dayRowId(TOdbcSession& session, qint64 pvId, const QDate& date) {
    return session.value(
        QStringLiteral("SELECT id FROM dayReadings WHERE pvId = ? AND year = ? AND month = ? AND day = ? "
                       "ORDER BY dateOf"),
        {pvId, yearText(date.year()), date.month(), date.day()});
}

} // namespace

std::optional<DayReading> LoadDayReading(TKorvelODBConnect& db, qint64 pvId, const QDate& date) {
    std::optional<DayReading> found;
    TOdbcSession session(db);
    if (session.isOpen())
        session.query(QStringLiteral("SELECT %1 FROM dayReadings WHERE pvId = ? AND year = ? AND month = ? "
                                     "AND day = ? ORDER BY dateOf")
                          .arg(QLatin1String(kReadingColumns)),
                      {pvId, yearText(date.year()), date.month(), date.day()},
                      [&found](const QVariantList& row) {
                          found = readingOf(row);
                          return false;
                      });
    return found;
}

DayReading PrepareNewDayReading(TKorvelODBConnect& db, qint64 pvId, int year) {
    DayReading reading;
    TOdbcSession(db).query(
        QStringLiteral("SELECT %1 FROM dayReadings WHERE pvId = ? AND year = ? ORDER BY id DESC")
            .arg(QLatin1String(kReadingColumns)),
        {pvId, yearText(year)}, [&reading](const QVariantList& row) {
            const DayReading latest = readingOf(row);
            reading.e1Last = latest.e1Current;
            reading.b3Last = latest.b3Current;
            reading.inv1Last = latest.inv1Current;
            return false;
        });
    return reading;
}

PanelStep StepOnLeaving(const QString& fieldName) {
    const QString name = fieldName.toLower();
    if (name == QLatin1String("e1last"))
        return {PanelTotal::E1, false};
    if (name == QLatin1String("b3last"))
        return {PanelTotal::B3, false};
    if (name == QLatin1String("inv1last"))
        return {PanelTotal::Inverter, true};
    return {};
}

ReadingTotal ReadingDifference(double current, double last) {
    if (current == 0)
        return ReadingTotal{true, QStringLiteral("0.0"), 0, TResult::Done()};
    if (current < last)
        return ReadingTotal{
            false, QString(), 0,
            TResult::Error(QStringLiteral("Current read value cannot be less than last read value."),
                           QStringLiteral("Current value error"))};
    const SolarFigures::Figure total = SolarFigures::MakeFigure(current - last, kTotalFormat);
    return ReadingTotal{true, total.text, total.value, TResult::Done()};
}

TResult CheckExportNotAboveInverter(double b3TotalKwh, double inv1TotalKwh) {
    if (b3TotalKwh > inv1TotalKwh)
        return TResult::Error(
            QStringLiteral("Solar Export value cannot be greater than Inverter output value."),
            QStringLiteral("Current value error"));
    return TResult::Done();
}

std::optional<PvRates> LoadPvRates(TKorvelODBConnect& db, qint64 pvId) {
    std::optional<PvRates> rates;
    TOdbcSession(db).query(
        QStringLiteral("SELECT cost, fitRateKwh, standardRateKwh, meterCharge FROM pv WHERE id = ?"), {pvId},
        [&rates](const QVariantList& row) {
            rates = PvRates{optionalNumber(row.value(0)), optionalNumber(row.value(1)),
                            optionalNumber(row.value(2)), optionalNumber(row.value(3))};
            return false;
        });
    return rates;
}

TResult SaveDayReading(TKorvelODBConnect& db, qint64 pvId, const QDate& date, const DayReading& r) {
    const TResult check = CheckExportNotAboveInverter(r.b3TotalKwh, r.inv1TotalKwh);
    if (check.failed())
        return check;
    const PvRates rates = LoadPvRates(db, pvId).value_or(PvRates{});
    TOdbcSession session(db);
    if (!session.isOpen() || !session.begin())
        return TResult::Error(
            QStringLiteral("The solar exposure database could not be opened: %1").arg(session.lastError()),
            kReadingsCaption);
    const QVariantList values{r.e1Current,
                              r.e1Last,
                              r.e1TotalKwh,
                              r.b3Current,
                              r.b3Last,
                              r.b3TotalKwh,
                              r.inv1Current,
                              r.inv1Last,
                              r.inv1TotalKwh,
                              r.e1TotalKwh - r.b3TotalKwh,
                              bound(rates.standardRateKwh),
                              bound(rates.fitRateKwh),
                              bound(rates.meterCharge),
                              KorvelSql::DateToSqlString(date)};
    const QString columns =
        QStringLiteral("e1Current, e1Last, e1TotalKwh, b3Current, b3Last, b3TotalKwh, inv1Current, "
                       "inv1Last, inv1TotalKwh, totalConsumption, standardRateKwh, fitRateKwh, "
                       "meterCharge, dateOf");
    // The day is found by its date, so a day stored meanwhile is updated, never stored twice.
    const QVariant id = dayRowId(session, pvId, date);
    bool ok;
    if (!id.isNull()) {
        QStringList assignments;
        for (const QString& c : columns.split(QStringLiteral(", ")))
            assignments << c + QStringLiteral(" = ?");
        ok = session.exec(QStringLiteral("UPDATE dayReadings SET %1 WHERE id = ?")
                              .arg(assignments.join(QStringLiteral(", "))),
                          QVariantList(values) << id);
    } else {
        const QVariantList all = QVariantList{pvId, yearText(date.year()), date.month(), date.day()} + values;
        ok = session.exec(
            QStringLiteral("INSERT INTO dayReadings(pvId, year, month, day, %1) VALUES(%2)")
                .arg(columns, QStringList(all.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
            all);
    }
    if (!ok || !session.commit()) {
        const QString why = session.lastError();
        session.rollback();
        return TResult::Error(QStringLiteral("The readings of %1 could not be saved: %2")
                                  .arg(KorvelSql::ShortDateText(date), why),
                              kReadingsCaption);
    }
    return TResult::Done();
}

TResult DeleteQuestion(const QDate& date) {
    return TResult::Question(
        QStringLiteral("Are you sure you want to delete readings for \r\n\r\n%1 %2 %3, %4")
            .arg(Dates::WeekdayName(date.dayOfWeek(), 0), Dates::MonthName(date.month(), 0))
            .arg(date.day())
            .arg(date.year()),
        QStringLiteral("Delete Record"));
}

TResult DeleteDayReading(TKorvelODBConnect& db, qint64 pvId, const QDate& date) {
    if (db.ExecParams(
            QStringLiteral("DELETE FROM dayReadings WHERE pvId = ? AND year = ? AND month = ? AND day = ?"),
            {pvId, yearText(date.year()), date.month(), date.day()}))
        return TResult::Done();
    return TResult::Error(QStringLiteral("The readings of %1 could not be deleted: %2")
                              .arg(KorvelSql::ShortDateText(date), db.LastError()),
                          QStringLiteral("Delete Record"));
}

std::optional<PvWriteBack> WriteBackFigures(const PvTotals::Totals& t,
                                            std::optional<double> standardRateKwh) {
    if (!t.shown)
        return std::nullopt;
    PvWriteBack w;
    if (!t.newRoiYears.text.isEmpty())
        w.newRoiYears = t.newRoiYears.value;
    w.averagePerDay = t.averagePerDay.value;
    w.yearlyGeneratedHrs = t.averagePerDay.value * 365;
    w.totalGenerated = t.generated.value;
    w.standardRateKwh = standardRateKwh;
    w.estDailyUse = t.consumed.value;
    w.yearlyImportHrs = t.nettAverageDailyKwh.value * 365;
    w.estDailyImport = t.importAverageDailyKwh.value;
    return w;
}

TResult WriteBackToPv(TKorvelODBConnect& db, qint64 pvId, const PvTotals::Totals& totals) {
    const std::optional<PvRates> rates = LoadPvRates(db, pvId);
    const std::optional<PvWriteBack> w =
        WriteBackFigures(totals, rates ? rates->standardRateKwh : std::nullopt);
    if (!w)
        return TResult::Done();
    const bool ok = db.ExecParams(
        QStringLiteral(
            "UPDATE pv SET newRoiYears = ?, averagePerDay = ?, yearlyGeneratedHrs = ?, totalGenerated = ?, "
            "standardRateKwh = ?, roiYears = ?, adjustedForExport = ?, dailyEstKwh = ?, estDailyUse = ?, "
            "yearlyImportHrs = ?, estDailyImport = ? WHERE id = ?"),
        {bound(w->newRoiYears), w->averagePerDay, w->yearlyGeneratedHrs, w->totalGenerated,
         bound(w->standardRateKwh), bound(w->newRoiYears), w->averagePerDay, w->totalGenerated,
         w->estDailyUse, w->yearlyImportHrs, w->estDailyImport, pvId});
    if (ok)
        return TResult::Done();
    return TResult::Error(
        QStringLiteral("The installation's figures could not be updated: %1").arg(db.LastError()),
        kReadingsCaption);
}

std::optional<PvTotals::DateRange> LoadPvDefaults(TKorvelODBConnect& db, qint64 pvId, TResult* result) {
    std::optional<PvTotals::DateRange> range;
    bool found = false;
    TOdbcSession session(db);
    const bool ok =
        session.isOpen() &&
        session.query(
            QStringLiteral("SELECT year, startMonth, endMonth FROM pvDefaults WHERE pvId = ? ORDER BY id"),
            {pvId}, [&](const QVariantList& row) {
                found = true;
                const int year = row.value(0).toInt();
                const QDate from(year, row.value(1).toInt(), 1);
                // An end month before the start month lies in the next year.
                const int endMonthNo = row.value(2).toInt();
                const QDate endMonth(endMonthNo < from.month() ? year + 1 : year, endMonthNo, 1);
                if (from.isValid() && endMonth.isValid())
                    range = PvTotals::DateRange{from, endMonth.addMonths(1).addDays(-1)};
                return false;
            });
    bool stored = true;
    if (ok && !found)
        stored = session.exec(QStringLiteral("INSERT INTO pvDefaults(pvId) VALUES(?)"), {pvId});
    if (result)
        *result = ok && stored
                      ? TResult::Done()
                      : TResult::Error(QStringLiteral("The date range of the PV system could not be read: %1")
                                           .arg(session.lastError()),
                                       kReadingsCaption);
    return range;
}

TResult SavePvDefaults(TKorvelODBConnect& db, qint64 pvId, const QDate& from, const QDate& to) {
    if (db.ExecParams(
            QStringLiteral("UPDATE pvDefaults SET year = ?, startMonth = ?, endMonth = ? WHERE pvId = ?"),
            {from.year(), from.month(), to.month(), pvId}))
        return TResult::Done();
    return TResult::Error(
        QStringLiteral("The date range of the PV system could not be kept: %1").arg(db.LastError()),
        kReadingsCaption);
}

TResult CheckFromDate(const QDate& from, const QDate& to) {
    if (monthIndex(to.year(), to.month()) < monthIndex(from.year(), from.month()))
        return TResult::Error(QStringLiteral("\"Month From\" cannot be less than month from..."),
                              QStringLiteral("Invalid Month from selection"));
    return TResult::Done();
}

TResult CheckToDate(const QDate& from, const QDate& to) {
    if (monthIndex(to.year(), to.month()) < monthIndex(from.year(), from.month()))
        return TResult::Error(QStringLiteral("\"Month To\" cannot be less than month from..."),
                              QStringLiteral("Invalid Month To selection"));
    return TResult::Done();
}

} // namespace PvReadings
