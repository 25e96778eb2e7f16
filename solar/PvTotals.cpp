#include "solar/PvTotals.h"

#include "framework/KorvelSqlText.h"
#include "framework/TKorvelODBConnect.h"

#include <cmath>

namespace PvTotals {

namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

Figure figure(double value, const QString& pattern = kTotalsFormat) {
    return SolarFigures::MakeFigure(value, pattern);
}

// A balance shown without its "-": the text loses every "-" and reads as the amount.
bool stripMinus(Figure& f) {
    if (!f.text.contains(QLatin1Char('-')))
        return false;
    f.text.remove(QLatin1Char('-'));
    f.value = std::abs(f.value);
    return true;
}

double number(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

Totals compute(const TotalsSums& s, bool allTime) {
    Totals t;
    t.shown = true;
    t.days = s.days;
    const double n = s.days;

    t.exportKwh = Figure{s.exportKwhText, s.exportKwh, FigureColour::Unchanged};
    t.exportValue = figure(s.exportValue);
    t.importValue = figure(s.importValue);
    t.importKwh = figure(s.importKwh);
    t.generated = figure(s.generated);

    if (allTime) {
        // The years the cost takes to be returned at the average daily value.
        const double yearly = s.value / n * 365;
        if (s.cost && yearly != 0)
            t.newRoiYears = figure(*s.cost / yearly, kRoiFormat);
    } else {
        t.newRoiYears = figure(0, kRoiFormat);
    }

    t.exported = t.exportKwh;
    t.consumed = figure(t.generated.value - s.exportKwh);

    t.importAverageDailyKwh = figure(s.importKwh / n);
    t.exportAverageDailyKwh = figure(s.exportKwh / n);
    t.nettAverageDailyKwh = figure(t.exportAverageDailyKwh.value - t.importAverageDailyKwh.value);
    if (allTime)
        t.nettAverageDailyKwh.colour =
            stripMinus(t.nettAverageDailyKwh) ? FigureColour::Red : FigureColour::Highlight;

    t.importAverageDailyValue = figure(t.importValue.value / n);
    t.exportAverageDailyValue = figure(t.exportValue.value / n);
    t.nettAverageDailyValue = figure(t.importAverageDailyValue.value - t.exportAverageDailyValue.value);

    const bool credit = t.importValue.value <= t.exportValue.value;
    const bool dailyCredit = t.importAverageDailyValue.value <= t.exportAverageDailyValue.value;
    t.crDr = credit ? QStringLiteral("Cr") : QStringLiteral("Dr");
    t.crDr1 = dailyCredit ? QStringLiteral("Cr") : QStringLiteral("Dr");

    t.totalgenerated = t.exportKwh;
    t.averagePerDay = figure(s.exportKwh / n);

    t.nettKwh = figure(s.exportKwh - t.importKwh.value);
    if (allTime)
        t.nettKwh.colour = stripMinus(t.nettKwh) ? FigureColour::Red : FigureColour::Highlight;

    t.nettValue = figure(t.exportValue.value - t.importValue.value); // keeps its sign
    if (allTime) {
        t.nettValue.colour = credit ? FigureColour::CreditMoneyGreen : FigureColour::DebitRed;
        t.nettAverageDailyValue.colour =
            dailyCredit ? FigureColour::CreditMoneyGreen : FigureColour::DebitRed;
    }
    stripMinus(t.nettAverageDailyValue);
    return t;
}

} // namespace

TResult ReadTotalsSums(TKorvelODBConnect& db, qint64 pvId, const std::optional<DateRange>& range,
                       std::optional<TotalsSums>& sums) {
    sums.reset();
    QString where = QStringLiteral(" WHERE pvId = ?");
    QVariantList params{pvId};
    if (range) {
        where += QStringLiteral(" AND dateOf >= ? AND dateOf <= ?");
        params << KorvelSql::DateToSqlString(range->from) << KorvelSql::DateToSqlString(range->to);
    }
    TOdbcSession session(db);
    if (!session.isOpen())
        return TResult::Error(
            QStringLiteral("The solar exposure database could not be opened: %1").arg(session.lastError()),
            QStringLiteral("PV Totals"));
    const std::vector<QVariantList> rows = session.rows(
        QStringLiteral(
            "SELECT CAST(SUM(b3TotalKwh) AS TEXT), SUM(b3TotalKwh), SUM(b3TotalKwh * fitRateKwh), "
            "SUM((e1TotalKwh + e2TotalKwh) * standardRateKwh), SUM(e1TotalKwh + e2TotalKwh), "
            "SUM(inv1TotalKwh), SUM(inv1TotalKwh - b3TotalKwh), "
            "SUM(b3TotalKwh * fitRateKwh + (e1TotalKwh + e2TotalKwh) * standardRateKwh), COUNT(id) "
            "FROM dayReadings") +
            where,
        params);
    const std::vector<QVariantList> pv =
        session.rows(QStringLiteral("SELECT cost FROM pv WHERE id = ?"), {pvId});
    if (rows.empty() || !session.lastError().isEmpty())
        return TResult::Error(
            QStringLiteral("The day readings could not be summed: %1").arg(session.lastError()),
            QStringLiteral("PV Totals"));
    const QVariantList& r = rows.front();
    const int count = r.value(8).toInt();
    if (count == 0 || pv.empty())
        return TResult::Done();
    TotalsSums s;
    s.exportKwhText = VariantText(r.value(0));
    s.exportKwh = number(r.value(1));
    s.exportValue = number(r.value(2));
    s.importValue = number(r.value(3));
    s.importKwh = number(r.value(4));
    s.generated = number(r.value(5));
    s.consumed = number(r.value(6));
    s.value = number(r.value(7));
    if (!pv.front().value(0).isNull() && !VariantText(pv.front().value(0)).isEmpty())
        s.cost = pv.front().value(0).toDouble();
    s.days = count;
    sums = s;
    return TResult::Done();
}

QString RoiYearsText(double cost, double yearlyValue) {
    if (yearlyValue == 0)
        return QString();
    return SolarFigures::Text(cost / yearlyValue, kRoiFormat);
}

Totals AllTimeTotals(const std::optional<TotalsSums>& sums) {
    // A summed value of 0 would make the payback period a division by zero.
    if (!sums || sums->days == 0 || sums->value == 0)
        return Totals{};
    return compute(*sums, true);
}

Totals RangeTotals(const std::optional<TotalsSums>& sums) {
    if (!sums || sums->days == 0)
        return Totals{};
    return compute(*sums, false);
}

TResult ShowAllTimeTotals(TKorvelODBConnect& db, qint64 pvId, Totals& totals) {
    std::optional<TotalsSums> sums;
    const TResult r = ReadTotalsSums(db, pvId, std::nullopt, sums);
    totals = AllTimeTotals(sums);
    return r;
}

TResult ShowRangeTotals(TKorvelODBConnect& db, qint64 pvId, const DateRange& range, Totals& totals) {
    std::optional<TotalsSums> sums;
    const TResult r = ReadTotalsSums(db, pvId, range, sums);
    totals = RangeTotals(sums);
    return r;
}

TResult LoadDailyTotals(TKorvelODBConnect& db, qint64 pvId, int year, int month, DailyTotals& totals) {
    totals = DailyTotals{};
    TOdbcSession session(db);
    const bool ok =
        session.isOpen() &&
        session.query(QStringLiteral("SELECT b3TotalKwh, inv1TotalKwh, inv1TotalKwh - b3TotalKwh, e1TotalKwh "
                                     "FROM dayReadings WHERE pvId = ? AND year = ? AND month = ? "
                                     "ORDER BY dateOf"),
                      {pvId, QString::number(year), month}, [&totals](const QVariantList& row) {
                          totals.solarExport << number(row.value(0));
                          totals.solarGenerated << number(row.value(1));
                          totals.solarConsumed << number(row.value(2));
                          totals.imported << number(row.value(3));
                          return true;
                      });
    if (!ok)
        return TResult::Error(
            QStringLiteral("The day readings could not be read: %1").arg(session.lastError()),
            QStringLiteral("Cannot plot graph"));
    if (totals.solarExport.isEmpty())
        return TResult::Done(QStringLiteral("Please select a month row to plot."),
                             QStringLiteral("Cannot plot graph"));
    return TResult::Done();
}

QString DailyTotalsTitle(bool pageFetched) {
    return pageFetched ? QStringLiteral("Solar Exposure with Meter & Inverter Daily Totals")
                       : QStringLiteral("Meter & Inverter Daily Totals");
}

TResult ReadRateAverages(TKorvelODBConnect& db, qint64 pvId, const DateRange& period,
                         RateAverages& averages) {
    averages = RateAverages{};
    const QString caption = QStringLiteral("Nothing to do..");
    float fit = 0, standard = 0, meter = 0, gst = 0;
    TOdbcSession session(db);
    // A day saved without one of its rates (its system had none entered) takes no part.
    const bool ok =
        session.isOpen() &&
        session.query(
            QStringLiteral("SELECT fitRateKwh, standardRateKwh, meterCharge, gstRate FROM dayReadings "
                           "WHERE pvId = ? AND dateOf >= ? AND dateOf <= ?"),
            {pvId, KorvelSql::DateToSqlString(period.from), KorvelSql::DateToSqlString(period.to)},
            [&](const QVariantList& row) {
                for (const QVariant& v : row)
                    if (v.isNull() || VariantText(v).isEmpty())
                        return true;
                fit += row.value(0).toFloat();
                standard += row.value(1).toFloat();
                meter += row.value(2).toFloat();
                gst += row.value(3).toFloat();
                ++averages.count;
                return true;
            });
    if (!ok)
        return TResult::Error(
            QStringLiteral("The day readings could not be read: %1").arg(session.lastError()), caption);
    if (averages.count == 0)
        return TResult::Done(
            QStringLiteral("Please select a date range where there is at least 1 set of day readings "
                           "from your meter(s)."),
            caption);
    const float n = float(averages.count);
    averages.fitRateKwh = fit / n;
    averages.standardRateKwh = standard / n;
    averages.meterCharge = meter / n;
    averages.gstRate = gst / n;
    return TResult::Done();
}

int BillDays(const QDate& from, const QDate& to) {
    return int(from.daysTo(to));
}

BillProjection ProjectBill(const RateAverages& a, const Totals& shown, int days) {
    BillProjection p;
    p.days = days;
    p.averageImportRate = figure(double(a.standardRateKwh), kRateFormat);
    p.averageMeterRate = figure(double(a.meterCharge), kRateFormat);
    p.averageExportRate = figure(double(a.fitRateKwh), kRateFormat);
    p.averageDailyKwh =
        Figure{shown.importAverageDailyKwh.text, shown.importAverageDailyKwh.value, FigureColour::Unchanged};
    p.averageDailyExportKwh =
        Figure{shown.exportAverageDailyKwh.text, shown.exportAverageDailyKwh.value, FigureColour::Unchanged};
    p.estimatedImportKwh = figure(p.averageDailyKwh.value * days, kBillFormat);
    p.estimatedExportKwh = figure(p.averageDailyExportKwh.value * days, kBillFormat);
    p.meterCharge = figure(p.averageMeterRate.value * days, kBillFormat);
    p.importBillValue = figure(p.estimatedImportKwh.value * double(a.standardRateKwh), kBillFormat);
    p.totalExportBillValue = figure(p.estimatedExportKwh.value * double(a.fitRateKwh), kBillFormat);
    const double gst = (p.meterCharge.value + p.importBillValue.value) * double(a.gstRate) * 0.01;
    p.estGstValue = figure(gst, kBillFormat);
    const double beforeExport =
        SolarFigures::AsShown(p.meterCharge.value + p.importBillValue.value + gst, kBillFormat);
    p.billProjectionValue = figure(beforeExport - p.totalExportBillValue.value, kBillFormat);
    const bool credit = stripMinus(p.billProjectionValue);
    p.billProjectionValue.colour = credit ? FigureColour::CreditGreen : FigureColour::Red;
    p.crDr = credit ? QStringLiteral("Credit") : QStringLiteral("Debit");
    return p;
}

TResult ProjectBill(TKorvelODBConnect& db, qint64 pvId, const DateRange& period, const Totals& shown,
                    BillProjection& projection) {
    const QString caption = QStringLiteral("Nothing to do..");
    if (period.to < period.from)
        return TResult::Warning(
            QStringLiteral("The bill period ends (%1) before it begins (%2).")
                .arg(KorvelSql::ShortDateText(period.to), KorvelSql::ShortDateText(period.from)),
            caption);
    if (!shown.shown || shown.importAverageDailyKwh.text.isEmpty())
        return TResult::Done(
            QStringLiteral("There are no daily averages to project the bill from: select a PV system "
                           "with day readings on the \"PV Data\" page first."),
            caption);
    RateAverages averages;
    const TResult read = ReadRateAverages(db, pvId, period, averages);
    if (averages.count == 0)
        return read;
    projection = ProjectBill(averages, shown, BillDays(period.from, period.to));
    return TResult::Done();
}

} // namespace PvTotals
