#include "analysis/ReadCycleRecord.h"

#include "analysis/BillEntry.h"
#include "analysis/BillFields.h"
#include "analysis/CycleStatistics.h"
#include "analysis/TConfig.h"
#include "core/Dates.h"
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelODBConnect.h"
#include "framework/TOdbcTransaction.h"

#include <QLocale>

#include <cmath>

namespace ReadCycleRecord {

namespace {

QString tableOf(Company kind) {
    return kind == Company::Retailer ? QStringLiteral("retailer") : QStringLiteral("network");
}
QString columnOf(Company kind) {
    return kind == Company::Retailer ? QStringLiteral("retailerId") : QStringLiteral("networkId");
}

// A stored date column: invalid when empty or "0000/00/00"; the first ten characters as stored
// (YYYY/MM/DD, or YYYY-MM-DD).
QDate storedDate(const QString& text) {
    const QString day = text.trimmed().left(10);
    const QDate d = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"));
    return d.isValid() ? d : QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
}

TResult refused(const QString& text) {
    return TResult::Refused(text, QStringLiteral("Bill not saved"));
}

const QString kNotSaved = QStringLiteral(" Nothing was stored.");

} // namespace

QString CycleRowSelect(int cycleId) {
    return QStringLiteral("SELECT * FROM readCycle WHERE id =%1").arg(cycleId);
}

QString CycleRowCondition(int cycleId) {
    return QStringLiteral("id = %1").arg(cycleId);
}

int NewestCycleId(TKorvelODBConnect& db, int meterId) {
    return db.ValueParams(QStringLiteral("SELECT MAX(id) FROM readCycle WHERE nmiId = ?"), {meterId}).toInt();
}

TKorvelListEntries MetersByNmi(TKorvelODBConnect& db) {
    return ListEntries(db, QStringLiteral("SELECT id, NMI FROM meter ORDER BY nmi"));
}

TKorvelListEntries MetersByAddress(TKorvelODBConnect& db) {
    return ListEntries(db, QStringLiteral("SELECT id, NMI FROM Meter ORDER BY Address"));
}

TKorvelListEntries CyclesNewestFirst(TKorvelODBConnect& db, int meterId) {
    return ListEntries(
        db,
        QStringLiteral("SELECT id, (dateFrom || ' to ' ||dateTo) as date FROM readCycle WHERE nmiId = ? "
                       "ORDER BY dateTo DESC"),
        {meterId});
}

TKorvelListEntries Months(TKorvelODBConnect& db) {
    return ListEntries(db, QStringLiteral("SELECT id, month FROM Months ORDER BY id"));
}

TKorvelListEntries Retailers(TKorvelODBConnect& db) {
    return ListEntries(db, QStringLiteral("SELECT id, name FROM retailer ORDER BY name"));
}

TKorvelListEntries Networks(TKorvelODBConnect& db) {
    return ListEntries(db, QStringLiteral("SELECT id, name FROM network ORDER BY name"));
}

QString MeterAddress(TKorvelODBConnect& db, int meterId) {
    return VariantText(db.ValueParams(QStringLiteral("SELECT address FROM Meter WHERE id = ?"), {meterId}));
}

bool StoreMeterAddress(TKorvelODBConnect& db, int meterId, const QString& address) {
    if (db.ValueParams(QStringLiteral("SELECT COUNT(*) FROM Meter WHERE id = ? AND address = ?"),
                       {meterId, address})
            .toLongLong() > 0)
        return true;
    return db.ExecParams(QStringLiteral("UPDATE Meter SET address = ? WHERE id = ?"), {address, meterId});
}

int MeterIdOfNmi(TKorvelODBConnect& db, const QString& nmi) {
    return db.ValueParams(QStringLiteral("SELECT id FROM Meter WHERE nmi = ? ORDER BY id DESC"), {nmi})
        .toInt();
}

int AddMeter(TKorvelODBConnect& db, const QString& nmi, const QString& address) {
    if (!db.ExecParams(QStringLiteral("INSERT INTO Meter (nmi, address) VALUES(?, ?)"), {nmi, address}))
        return 0;
    return MeterIdOfNmi(db, nmi);
}

QString CompanyOfMeter(TKorvelODBConnect& db, Company kind, int meterId) {
    return VariantText(
        db.ValueParams(QStringLiteral("SELECT t.name FROM %1 t JOIN meter m ON m.%2 = t.id WHERE m.id = ?")
                           .arg(tableOf(kind), columnOf(kind)),
                       {meterId}));
}

int CompanyId(TKorvelODBConnect& db, Company kind, const QString& name) {
    return db
        .ValueParams(QStringLiteral("SELECT id FROM %1 WHERE name = ? ORDER BY id").arg(tableOf(kind)),
                     {name})
        .toInt();
}

int AddCompany(TKorvelODBConnect& db, Company kind, const QString& name) {
    if (!db.ExecParams(QStringLiteral("INSERT INTO %1(name) VALUES(?)").arg(tableOf(kind)), {name}))
        return 0;
    return CompanyId(db, kind, name);
}

TResult AssignCompany(TKorvelODBConnect& db, Company kind, int meterId, int companyId) {
    const QString what = kind == Company::Retailer ? QStringLiteral("retailer") : QStringLiteral("network");
    if (companyId <= 0 || meterId <= 0)
        return TResult::Refused(QStringLiteral("Choose a meter and a %1 first.").arg(what),
                                QStringLiteral("Assign"));
    if (!db.ExecParams(QStringLiteral("UPDATE meter SET %1 = ? WHERE id = ?").arg(columnOf(kind)),
                       {companyId, meterId}))
        return TResult::Error(
            QStringLiteral("The %1 could not be assigned to the meter: %2").arg(what, db.LastError()),
            QStringLiteral("Assign"));
    return TResult::Done();
}

bool LastOfferedRates(TKorvelODBConnect& db, TOfferedRates& rates) {
    TOdbcSession s(db);
    if (!s.isOpen())
        return false;
    const auto rows =
        s.rows(QStringLiteral("SELECT PeakRateOffered, offPeakRateOffered, OffPeakConRateOffered, "
                              "MeterRateOffered FROM LastOfferedRates ORDER BY id DESC LIMIT 1"));
    if (rows.empty())
        return false;
    const QVariantList& r = rows.front();
    rates = {VariantText(r.value(0)), VariantText(r.value(1)), VariantText(r.value(2)),
             VariantText(r.value(3))};
    return true;
}

bool RememberOfferedRates(TKorvelODBConnect& db, const TOfferedRates& shown, int meterId) {
    QVariantList values;
    for (const QString* text : {&shown.peak, &shown.offPeak, &shown.offPeakConcession, &shown.meter}) {
        const std::optional<QString> plain = KorvelSql::NormaliseNumber(text->trimmed());
        double value = 0;
        if (!text->trimmed().isEmpty()) {
            if (!plain)
                return false;
            value = QLocale::c().toDouble(*plain);
        }
        values << value;
    }
    values << meterId;
    if (db.ValueParams(
              QStringLiteral("SELECT COUNT(*) FROM LastOfferedRates WHERE peakRateOffered = ? AND "
                             "offPeakRateOffered = ? AND offPeakConRateOffered = ? AND meterRateOffered = ? "
                             "AND meterId = ?"),
              values)
            .toLongLong() > 0)
        return true;
    return db.ExecParams(
        QStringLiteral("INSERT INTO LastOfferedRates (peakRateOffered,offPeakRateOffered,"
                       "offPeakConRateOffered,meterRateOffered, meterId) VALUES(?, ?, ?, ?, ?)"),
        values);
}

bool HasReadings(TKorvelODBConnect& db, int cycleId) {
    return !db.ValueParams(QStringLiteral("SELECT id FROM readings WHERE periodId = ? LIMIT 1"), {cycleId})
                .isNull();
}

TResult DeleteReadCycle(TKorvelODBConnect& db, int cycleId) {
    const QString caption = QStringLiteral("Read cycle not deleted");
    TOdbcSession s(db);
    if (!s.isOpen())
        return TResult::Error(
            QStringLiteral("The database could not be opened; nothing was deleted.\r\n\r\n%1")
                .arg(s.lastError()),
            caption);
    TOdbcTransaction transaction(s);
    if (!transaction.isActive() ||
        !s.exec(QStringLiteral("DELETE FROM readings WHERE periodId = ?"), {cycleId}) ||
        !s.exec(QStringLiteral("DELETE FROM ReadCycle WHERE id = ?"), {cycleId}) || !transaction.commit())
        return TResult::Error(
            QStringLiteral(
                "The read cycle and its readings could not be deleted; nothing was deleted.\r\n\r\n%1")
                .arg(s.lastError()),
            caption);
    return TResult::Done();
}

TRateDateCheck ValidateRateDates(const TRateDates& d) {
    const auto fail = [](RateDateField field, const char* text) {
        return TRateDateCheck{field,
                              TResult::Refused(QString::fromLatin1(text), QStringLiteral("Rate dates"))};
    };
    // A rate change begins inside the bill's days (a From date after the bill's end is named as the
    // date that is wrong, not the To date that follows it).
    const auto inside = [&d](const QDate& from) {
        return from > d.cycleFrom && (!d.cycleTo.isValid() || from <= d.cycleTo);
    };
    if (d.rate1From.isValid()) {
        if (!inside(d.rate1From))
            return fail(RateDateField::rate1From, "Please enter a valid Rate 1 ( From ) date.");
        if (!d.rate1To.isValid() || !(d.rate1To > d.rate1From))
            return fail(RateDateField::rate1To, "Please enter a valid Rate 1 ( To ) date.");
    }
    if (d.rate2From.isValid()) {
        if (!(d.rate2From < d.cycleTo) || !inside(d.rate2From))
            return fail(RateDateField::rate2From, "Please enter a valid Rate 2 ( From ) date.");
        if (!d.rate2To.isValid() || !(d.rate2To > d.rate2From))
            return fail(RateDateField::rate2To, "Please enter a valid Rate 2 ( To ) date.");
    }
    return {};
}

BillColumn RateDateColumn(RateDateField field) {
    switch (field) {
    case RateDateField::rate1To:
        return BillColumn::rateChange1To;
    case RateDateField::rate2From:
        return BillColumn::rateChange2From;
    case RateDateField::rate2To:
        return BillColumn::rateChange2To;
    case RateDateField::rate1From:
    case RateDateField::none:
        break;
    }
    return BillColumn::rateChange1From;
}

QString ExcludedFieldList(const TConfig& c, bool rate1Set, bool rate2Set) {
    // fieldNames slots: 1 peak, 2 shoulder, 3 off-peak, 4 controlled load, then the rate lists
    // 5 peak 1, 6 peak 2, 7 shoulder 1, 8 shoulder 2, 9 off-peak 1, 10 off-peak 2,
    // 11 controlled 1, 12 controlled 2, 13 meter 1, 14 meter 2.
    const auto& f = c.fieldNames;
    QString list;
    const auto add = [&list, &f](int slot) { list += QLatin1Char(',') + f[size_t(slot)]; };
    if (!c.incPeak)
        add(1);
    if (!c.incShoulder)
        add(2);
    if (!c.incOffPeak)
        add(3);
    if (!c.incControlledLoad)
        add(4);
    const auto ratePeriod = [&](bool set, int offset) {
        if (!set) {
            for (int slot : {5, 7, 9, 11, 13})
                add(slot + offset);
            return;
        }
        if (!c.incPeak)
            add(5 + offset);
        if (!c.incShoulder)
            add(7 + offset);
        if (!c.incOffPeak)
            add(9 + offset);
        if (!c.incControlledLoad)
            add(11 + offset);
    };
    ratePeriod(rate1Set, 0);
    ratePeriod(rate2Set, 1);
    while (list.startsWith(QLatin1Char(',')))
        list.remove(0, 1);
    while (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    return list;
}

QString ExclusiveOfGst(const QString& text) {
    const std::optional<QString> plain = KorvelSql::NormaliseNumber(text.trimmed());
    if (text.trimmed().isEmpty() || !plain)
        return QString();
    return FormatFloat(QLocale::c().toDouble(*plain) * 0.9090909090909091, QStringLiteral("##0.0000"));
}

int DaysBetween(const QDate& a, const QDate& b) {
    return int(std::abs(a.daysTo(b)));
}

const QStringList& EnteredFieldNames() {
    return BillColumnNames();
}

TResult ReadEnteredFields(TOdbcSession& session, int cycleId,
                          std::vector<std::pair<QString, QString>>& fields) {
    const QStringList& names = EnteredFieldNames();
    const auto rows = session.rows(
        QStringLiteral("SELECT %1 FROM readCycle WHERE id = ?").arg(names.join(QLatin1Char(','))), {cycleId});
    if (rows.empty())
        return TResult::Error(QStringLiteral("There is no read cycle %1.").arg(cycleId),
                              QStringLiteral("Bill"));
    fields.clear();
    for (int i = 0; i < names.size(); ++i)
        fields.emplace_back(names[i], VariantText(rows.front().value(i)));
    return TResult::Done();
}

namespace {

// The entered values checked one by one: the assignments of the UPDATE and their bound values, and
// the fields as they will be stored (lower-case name -> text). A refusal names the field.
struct CheckedValues {
    QStringList assignments;
    QVariantList params;
    TResult refusal;
};
CheckedValues checkValues(TOdbcSession& session, const std::vector<std::pair<QString, QString>>& values,
                          QHash<QString, QString>& merged) {
    CheckedValues out;
    for (const auto& [name, text] : values) {
        const std::optional<BillColumn> column = BillColumnOfName(name);
        TEnteredValue v;
        if (!column)
            v.refusal = CheckBillEntry({{name, text}}).refusal;
        else
            v = CheckEnteredValue(*column, text);
        if (v.ok() && column == BillColumn::nmiId && !v.bound.isNull() &&
            session.value(QStringLiteral("SELECT id FROM meter WHERE id = ?"), {v.bound}).isNull())
            v.refusal =
                refused(QStringLiteral(
                            "nmiId must be the id of a meter (see ohmix-cli cycles); there is no meter %1.")
                            .arg(v.bound.toInt()));
        if (!v.ok()) {
            out.refusal = refused(v.refusal.text + kNotSaved);
            return out;
        }
        merged.insert(BillColumnName(*column).toLower(), v.asStored);
        out.assignments << BillColumnName(*column) + QStringLiteral(" = ?");
        out.params << v.bound;
    }
    return out;
}

// The rate dates of the bill as they will be stored; a refusal names the first that fails.
TResult checkDates(const QHash<QString, QString>& merged) {
    const auto date = [&merged](BillColumn c) {
        return storedDate(merged.value(BillColumnName(c).toLower()));
    };
    using C = BillColumn;
    const TRateDates dates{date(C::dateFrom),      date(C::dateTo),          date(C::rateChange1From),
                           date(C::rateChange1To), date(C::rateChange2From), date(C::rateChange2To)};
    if (dates.cycleFrom.isValid() && dates.cycleTo.isValid() && dates.cycleTo < dates.cycleFrom)
        return refused(QStringLiteral("dateTo must not be before dateFrom.") + kNotSaved);
    const TRateDateCheck check = ValidateRateDates(dates);
    if (check.ok())
        return TResult::Done();
    const BillColumn field = RateDateColumn(check.field);
    const QString stored = merged.value(BillColumnName(field).toLower());
    return refused(QStringLiteral("%1 %2: %3")
                       .arg(BillColumnName(field), stored.isEmpty() ? QStringLiteral("(not set)") : stored,
                            check.result.text) +
                   kNotSaved);
}

} // namespace

TResult SetEnteredFields(TOdbcSession& session, int cycleId,
                         const std::vector<std::pair<QString, QString>>& values) {
    // What is read, checked and written is one transaction: the bill is checked as it will be stored.
    TOdbcTransaction transaction(session);
    const TResult notSaved = TResult::Error(QString(), QStringLiteral("Bill not saved"));
    if (!transaction.isActive())
        return TResult::Error(
            QStringLiteral("The database could not be opened for the bill: %1").arg(session.lastError()) +
                kNotSaved,
            notSaved.caption);
    std::vector<std::pair<QString, QString>> stored;
    if (const TResult read = ReadEnteredFields(session, cycleId, stored); read.failed())
        return read;
    QHash<QString, QString> merged; // lower-case name -> text as stored
    for (const auto& [name, text] : stored)
        merged.insert(name.toLower(), text);

    const CheckedValues checked = checkValues(session, values, merged);
    if (checked.refusal.failed())
        return checked.refusal;
    if (checked.assignments.isEmpty())
        return TResult::Done();
    if (const TResult dates = checkDates(merged); dates.failed())
        return dates;

    if (!session.exec(QStringLiteral("UPDATE readCycle SET %1 WHERE id = ?")
                          .arg(checked.assignments.join(QStringLiteral(", "))),
                      checked.params + QVariantList{cycleId}) ||
        !transaction.commit())
        return TResult::Error(
            QStringLiteral("The database did not accept the bill: %1").arg(session.lastError()) + kNotSaved,
            notSaved.caption);
    return TResult::Done(
        QStringLiteral("%1 field(s) of read cycle %2 stored.").arg(checked.assignments.size()).arg(cycleId),
        QStringLiteral("Bill"));
}

TResult AddReadCycle(TOdbcSession& session, int meterId, const QString& from, const QString& to,
                     int* cycleId) {
    const QString caption = QStringLiteral("Read cycle not added");
    if (session.value(QStringLiteral("SELECT id FROM meter WHERE id = ?"), {meterId}).isNull())
        return TResult::Refused(QStringLiteral("There is no meter %1 (see ohmix-cli cycles).").arg(meterId),
                                caption);
    const QDate dateFrom = EnteredDate(from);
    const QDate dateTo = EnteredDate(to);
    const QString forms =
        QStringLiteral("a date from 1990 to 2100, written whole as YYYY/MM/DD, YYYY-MM-DD or DD/MM/YYYY");
    if (!dateFrom.isValid())
        return TResult::Refused(QStringLiteral("--from must be %1, not \"%2\".").arg(forms, from), caption);
    if (!dateTo.isValid())
        return TResult::Refused(QStringLiteral("--to must be %1, not \"%2\".").arg(forms, to), caption);
    if (dateTo < dateFrom)
        return TResult::Refused(QStringLiteral("The read cycle must not end before it begins."), caption);
    TOdbcTransaction transaction(session);
    if (!transaction.isActive() ||
        !session.exec(
            QStringLiteral("INSERT INTO readCycle (nmiId, readMonth, dateFrom, dateTo, recsImported) "
                           "VALUES(?, ?, ?, ?, 0)"),
            {meterId, dateTo.month(), DateToSqlString(dateFrom), DateToSqlString(dateTo)}))
        return TResult::Error(
            QStringLiteral("The database did not accept the read cycle: %1").arg(session.lastError()),
            caption);
    const int id = session.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    if (!transaction.commit())
        return TResult::Error(
            QStringLiteral("The database did not accept the read cycle: %1").arg(session.lastError()),
            caption);
    if (cycleId)
        *cycleId = id;
    return TResult::Done(QStringLiteral("Read cycle %1 added: %2 to %3.")
                             .arg(id)
                             .arg(DateToSqlString(dateFrom), DateToSqlString(dateTo)),
                         QStringLiteral("Bill"));
}

} // namespace ReadCycleRecord
