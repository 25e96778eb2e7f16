#include "analysis/BillFields.h"

#include "framework/TKorvelODBConnect.h"

#include <QLocale>

#include <array>

namespace {

struct ColumnInfo {
    const char* name;
    BillValue value;
};

// Indexed by BillColumn.
constexpr std::array<ColumnInfo, size_t(BillColumn::count)> kColumns = {{
    {"docRef", BillValue::text},
    {"nmiId", BillValue::integer},
    {"singleRate", BillValue::flag},
    {"readMonth", BillValue::integer},
    {"dateFrom", BillValue::date},
    {"dateTo", BillValue::date},
    {"daysInPeriod", BillValue::integer},
    {"totalKWH", BillValue::kwh},
    {"openingBalance", BillValue::money},
    {"rateChange1From", BillValue::date},
    {"rateChange1To", BillValue::date},
    {"rateChange2From", BillValue::date},
    {"rateChange2To", BillValue::date},
    {"totalExGst", BillValue::money},
    {"gst", BillValue::money},
    {"billTotal", BillValue::money},
    {"peakCharge", BillValue::ratePerKwh},
    {"peakRateOffered", BillValue::ratePerKwh},
    {"peakKwh", BillValue::kwh},
    {"peakRate1", BillValue::ratePerKwh},
    {"peakRateOffered1", BillValue::ratePerKwh},
    {"peakRateKwh1", BillValue::kwh},
    {"peakRate2", BillValue::ratePerKwh},
    {"peakRateOffered2", BillValue::ratePerKwh},
    {"peakRateKwh2", BillValue::kwh},
    {"shoulderRate", BillValue::ratePerKwh},
    {"shoulderRateOffered", BillValue::ratePerKwh},
    {"shoulderKwh", BillValue::kwh},
    {"shoulderRate1", BillValue::ratePerKwh},
    {"shoulderRateOffered1", BillValue::ratePerKwh},
    {"shoulderKwh1", BillValue::kwh},
    {"shoulderRate2", BillValue::ratePerKwh},
    {"shoulderRateOffered2", BillValue::ratePerKwh},
    {"shoulderKwh2", BillValue::kwh},
    {"offPeakCharge", BillValue::ratePerKwh},
    {"offPeakRateOffered", BillValue::ratePerKwh},
    {"offpeakKwh", BillValue::kwh},
    {"offPeakRate1", BillValue::ratePerKwh},
    {"offPeakRateOffered1", BillValue::ratePerKwh},
    {"offpeakRateKwh1", BillValue::kwh},
    {"offPeakRate2", BillValue::ratePerKwh},
    {"offPeakRateOffered2", BillValue::ratePerKwh},
    {"offpeakRateKwh2", BillValue::kwh},
    {"controlledLoadRate", BillValue::ratePerKwh},
    {"controlledLoadRateOffered", BillValue::ratePerKwh},
    {"controlledLoadkKwh", BillValue::kwh},
    {"controlledLoadRate1", BillValue::ratePerKwh},
    {"controlledLoadRateOffered1", BillValue::ratePerKwh},
    {"controlledLoadkKwh1", BillValue::kwh},
    {"controlledLoadRate2", BillValue::ratePerKwh},
    {"controlledLoadRateOffered2", BillValue::ratePerKwh},
    {"controlledLoadkKwh2", BillValue::kwh},
    {"meterCharge", BillValue::ratePerDay},
    {"meterRateOffered", BillValue::ratePerDay},
    {"meterCharge1", BillValue::ratePerDay},
    {"meterRateOffered1", BillValue::ratePerDay},
    {"meterCharge2", BillValue::ratePerDay},
    {"meterRateOffered2", BillValue::ratePerDay},
    {"opConcession", BillValue::ratePerKwh},
    {"offPeakConRateOffered", BillValue::ratePerKwh},
    {"offpeakconKwh", BillValue::kwh},
    {"opConCost", BillValue::money},
    {"rebate", BillValue::money},
    {"potDisc", BillValue::percent},
    {"otherDisc", BillValue::money},
    {"solarRate", BillValue::ratePerKwh},
    {"solarOffered", BillValue::ratePerKwh},
    {"solarKwh", BillValue::kwh},
}};

using ColumnTexts = std::array<QString, size_t(BillColumn::count)>;

// A bill's stored columns by column, as texts (a NULL is empty).
class StoredRow {
public:
    StoredRow(int cycleId, ColumnTexts texts) : m_cycleId(cycleId), m_texts(std::move(texts)) {}

    QString text(BillColumn c) const { return m_texts[size_t(c)].trimmed(); }
    double number(BillColumn c) {
        double value = 0;
        const QString t = text(c);
        if (!ParseBillNumber(t, value))
            m_problems << QStringLiteral(
                              "The bill field \"%1\" of read cycle %2 holds \"%3\", which is not a number.")
                              .arg(BillColumnName(c))
                              .arg(m_cycleId)
                              .arg(t);
        return value;
    }
    std::optional<double> entered(BillColumn c) {
        if (text(c).isEmpty())
            return std::nullopt;
        return number(c);
    }
    TPeriodValues rates(BillColumn base, BillColumn first, BillColumn second) {
        return {number(base), number(first), number(second)};
    }
    // Empty and "0000/00/00" are not set; otherwise the first ten characters as YYYY/MM/DD (or
    // YYYY-MM-DD).
    QDate date(BillColumn c) {
        const QString t = text(c);
        if (t.isEmpty() || t.startsWith(QLatin1String("0000/00/00")) ||
            t.startsWith(QLatin1String("0000-00-00")))
            return QDate();
        const QString day = t.left(10);
        QDate d = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"));
        if (!d.isValid())
            d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            m_problems << QStringLiteral(
                              "The bill field \"%1\" of read cycle %2 holds \"%3\", which is not a "
                              "date (YYYY/MM/DD).")
                              .arg(BillColumnName(c))
                              .arg(m_cycleId)
                              .arg(t);
        return d;
    }
    const QStringList& problems() const { return m_problems; }

private:
    int m_cycleId;
    ColumnTexts m_texts;
    QStringList m_problems;
};

QString storedText(const QVariant& v) {
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// The columns the analysis reads.
constexpr BillColumn kRead[] = {
    BillColumn::nmiId,
    BillColumn::readMonth,
    BillColumn::dateFrom,
    BillColumn::dateTo,
    BillColumn::rateChange1From,
    BillColumn::rateChange1To,
    BillColumn::rateChange2From,
    BillColumn::rateChange2To,
    BillColumn::totalKWH,
    BillColumn::openingBalance,
    BillColumn::billTotal,
    BillColumn::peakCharge,
    BillColumn::peakRate1,
    BillColumn::peakRate2,
    BillColumn::shoulderRate,
    BillColumn::shoulderRate1,
    BillColumn::shoulderRate2,
    BillColumn::offPeakCharge,
    BillColumn::offPeakRate1,
    BillColumn::offPeakRate2,
    BillColumn::controlledLoadRate,
    BillColumn::controlledLoadRate1,
    BillColumn::controlledLoadRate2,
    BillColumn::meterCharge,
    BillColumn::meterCharge1,
    BillColumn::meterCharge2,
    BillColumn::opConcession,
    BillColumn::offpeakconKwh,
    BillColumn::rebate,
    BillColumn::potDisc,
    BillColumn::otherDisc,
    BillColumn::solarRate,
    BillColumn::solarKwh,
    BillColumn::peakKwh,
    BillColumn::offpeakKwh,
};

} // namespace

QString BillColumnName(BillColumn column) {
    return QString::fromLatin1(kColumns[size_t(column)].name);
}

BillValue BillColumnValue(BillColumn column) {
    return kColumns[size_t(column)].value;
}

std::optional<BillColumn> BillColumnOfName(const QString& name) {
    for (size_t i = 0; i < kColumns.size(); ++i)
        if (name.compare(QLatin1String(kColumns[i].name), Qt::CaseInsensitive) == 0)
            return BillColumn(i);
    return std::nullopt;
}

const QStringList& BillColumnNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const ColumnInfo& c : kColumns)
            n << QString::fromLatin1(c.name);
        return n;
    }();
    return names;
}

bool ParseBillNumber(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    // Stored figures use "." and no grouping; what a person typed may use the system's format.
    QLocale stored = QLocale::c();
    stored.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    value = stored.toDouble(t, &ok);
    if (!ok)
        value = QLocale().toDouble(t, &ok);
    return ok;
}

TResult TBillFields::Load(TOdbcSession& session, int cycleId, TBillFields& out) {
    // Every column as its stored text, so that a figure that is not a number is named instead of
    // being read as 0 by the driver.
    QStringList columns;
    for (BillColumn c : kRead)
        columns << QStringLiteral("CAST(%1 AS TEXT)").arg(BillColumnName(c));
    const QString sql =
        QStringLiteral("SELECT %1 FROM readCycle WHERE id = ?").arg(columns.join(QStringLiteral(", ")));
    std::optional<ColumnTexts> texts;
    const bool ok = session.query(sql, {cycleId}, [&](const QVariantList& row) {
        texts.emplace();
        for (size_t i = 0; i < std::size(kRead) && i < size_t(row.size()); ++i)
            (*texts)[size_t(kRead[i])] = storedText(row[qsizetype(i)]);
        return false;
    });
    const QString caption = QStringLiteral("Data Analysis");
    if (!ok)
        return TResult::Error(QStringLiteral("The bill of read cycle %1 could not be read: %2")
                                  .arg(cycleId)
                                  .arg(session.lastError()),
                              caption);
    if (!texts)
        return TResult::Error(QStringLiteral("There is no read cycle with the id %1.").arg(cycleId), caption);

    StoredRow row(cycleId, *texts);
    using C = BillColumn;
    TBillFields b;
    b.cycleId = cycleId;
    b.meterId = int(row.number(C::nmiId));
    b.readMonth = int(row.number(C::readMonth));
    b.dateFrom = row.date(C::dateFrom);
    b.dateTo = row.date(C::dateTo);
    b.rate1From = row.date(C::rateChange1From);
    b.rate1To = row.date(C::rateChange1To);
    b.rate2From = row.date(C::rateChange2From);
    b.rate2To = row.date(C::rateChange2To);
    b.totalKwh = row.number(C::totalKWH);
    b.openingBalance = row.number(C::openingBalance);
    b.billTotal = row.entered(C::billTotal);
    b.peakRate = row.rates(C::peakCharge, C::peakRate1, C::peakRate2);
    b.shoulderRate = row.rates(C::shoulderRate, C::shoulderRate1, C::shoulderRate2);
    b.offPeakRate = row.rates(C::offPeakCharge, C::offPeakRate1, C::offPeakRate2);
    b.controlledLoadRate = row.rates(C::controlledLoadRate, C::controlledLoadRate1, C::controlledLoadRate2);
    b.meterRate = row.rates(C::meterCharge, C::meterCharge1, C::meterCharge2);
    b.concessionRate = row.number(C::opConcession);
    b.concessionKwh = row.number(C::offpeakconKwh);
    b.rebate = row.number(C::rebate);
    b.payOnTimePercent = row.number(C::potDisc);
    b.otherDiscount = row.number(C::otherDisc);
    b.solarRate = row.number(C::solarRate);
    b.solarKwh = row.number(C::solarKwh);
    b.peakKwh = row.number(C::peakKwh);
    b.offPeakKwh = row.number(C::offpeakKwh);
    if (!row.problems().isEmpty())
        return TResult::Error(row.problems().join(QStringLiteral("\r\n")), caption);
    out = b;
    return TResult::Done();
}
