#include "analysis/ReadCycleRecord.h"

#include "analysis/BillFields.h"
#include "analysis/CycleStatistics.h"
#include "analysis/TConfig.h"
#include "core/Dates.h"
#include "framework/KorvelSqlText.h"
#include "framework/TKorvelODBConnect.h"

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

// A date as a person or the database writes it: YYYY/MM/DD, YYYY-MM-DD or DD/MM/YYYY.
QDate dateOfText(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"yyyy/MM/dd", "yyyy-MM-dd", "dd/MM/yyyy", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return DateOfSqlText(t);
}

// A stored date column: invalid when empty or "0000/00/00".
QDate storedDate(const QString& text) {
    return text.startsWith(QLatin1String("0000")) ? QDate() : dateOfText(text);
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
    if (!s.isOpen() || !s.begin())
        return TResult::Error(
            QStringLiteral("The database could not be opened; nothing was deleted.\r\n\r\n%1")
                .arg(s.lastError()),
            caption);
    const bool ok = s.exec(QStringLiteral("DELETE FROM readings WHERE periodId = ?"), {cycleId}) &&
                    s.exec(QStringLiteral("DELETE FROM ReadCycle WHERE id = ?"), {cycleId}) && s.commit();
    if (!ok) {
        const QString why = s.lastError();
        s.rollback();
        return TResult::Error(
            QStringLiteral(
                "The read cycle and its readings could not be deleted; nothing was deleted.\r\n\r\n%1")
                .arg(why),
            caption);
    }
    return TResult::Done();
}

TRateDateCheck ValidateRateDates(const TRateDates& d) {
    const auto fail = [](RateDateField field, const char* text) {
        return TRateDateCheck{field,
                              TResult::Refused(QString::fromLatin1(text), QStringLiteral("Rate dates"))};
    };
    if (d.rate1From.isValid()) {
        if (!(d.rate1From > d.cycleFrom))
            return fail(RateDateField::rate1From, "Please enter a valid Rate 1 ( From ) date.");
        if (!d.rate1To.isValid() || !(d.rate1To > d.rate1From))
            return fail(RateDateField::rate1To, "Please enter a valid Rate 1 ( To ) date.");
    }
    if (d.rate2From.isValid()) {
        if (!(d.rate2From < d.cycleTo))
            return fail(RateDateField::rate2From, "Please enter a valid Rate 2 ( From ) date.");
        if (!d.rate2To.isValid() || !(d.rate2To > d.rate2From))
            return fail(RateDateField::rate2To, "Please enter a valid Rate 2 ( To ) date.");
    }
    return {};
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

TResult SetEnteredFields(TOdbcSession& session, int cycleId,
                         const std::vector<std::pair<QString, QString>>& values) {
    std::vector<std::pair<QString, QString>> stored;
    if (const TResult read = ReadEnteredFields(session, cycleId, stored); read.failed())
        return read;
    QHash<QString, QString> merged; // lower-case name -> text as stored
    for (const auto& [name, text] : stored)
        merged.insert(name.toLower(), text);

    QStringList assignments;
    QVariantList params;
    for (const auto& [name, text] : values) {
        const std::optional<BillColumn> f = BillColumnOfName(name);
        if (!f)
            return refused(QStringLiteral("\"%1\" is not a field of a bill; the fields are: %2.")
                               .arg(name, EnteredFieldNames().join(QStringLiteral(", "))) +
                           kNotSaved);
        const QString column = BillColumnName(*f);
        const QString t = text.trimmed();
        QVariant bound; // null clears the field
        QString asStored;
        if (!t.isEmpty()) {
            switch (BillColumnValue(*f)) {
            case BillValue::text:
                bound = text; // as typed
                asStored = text;
                break;
            case BillValue::flag: {
                const QString lower = t.toLower();
                if (lower == QLatin1String("1") || lower == QLatin1String("true") ||
                    lower == QLatin1String("yes"))
                    bound = 1;
                else if (lower == QLatin1String("0") || lower == QLatin1String("false") ||
                         lower == QLatin1String("no"))
                    bound = 0;
                else
                    return refused(QStringLiteral("%1 must be True or False, not \"%2\".").arg(column, text) +
                                   kNotSaved);
                asStored = bound.toString();
                break;
            }
            case BillValue::integer: {
                bool ok = false;
                int value = t.toInt(&ok);
                if (!ok && column == QLatin1String("readMonth")) {
                    for (int m = 1; m <= 12 && !ok; ++m)
                        if (Dates::MonthName(m, 0).compare(t, Qt::CaseInsensitive) == 0) {
                            value = m;
                            ok = true;
                        }
                }
                if (!ok)
                    return refused(
                        QStringLiteral("%1 must be a whole number, not \"%2\".").arg(column, text) +
                        kNotSaved);
                if (column == QLatin1String("readMonth") && (value < 1 || value > 12))
                    return refused(
                        QStringLiteral("readMonth must be a month, 1 to 12 or its name, not \"%1\".")
                            .arg(text) +
                        kNotSaved);
                if (column == QLatin1String("nmiId") &&
                    session.value(QStringLiteral("SELECT id FROM meter WHERE id = ?"), {value}).isNull())
                    return refused(
                        QStringLiteral("nmiId must be the id of a meter (see ohmix-cli cycles); there is no "
                                       "meter %1.")
                            .arg(value) +
                        kNotSaved);
                bound = value;
                asStored = QString::number(value);
                break;
            }
            case BillValue::money:
            case BillValue::ratePerKwh:
            case BillValue::ratePerDay:
            case BillValue::kwh:
            case BillValue::percent: {
                double value = 0;
                if (!ParseBillNumber(t, value))
                    return refused(QStringLiteral("%1 must be a number, not \"%2\".").arg(column, text) +
                                   kNotSaved);
                bound = value;
                asStored = VariantText(value);
                break;
            }
            case BillValue::date: {
                const QDate d = dateOfText(t);
                if (!d.isValid())
                    return refused(QStringLiteral("%1 must be a date (YYYY/MM/DD or DD/MM/YYYY), not \"%2\".")
                                       .arg(column, text) +
                                   kNotSaved);
                asStored = DateToSqlString(d);
                bound = asStored;
                break;
            }
            }
        }
        merged.insert(column.toLower(), asStored);
        assignments << column + QStringLiteral(" = ?");
        params << bound;
    }
    if (assignments.isEmpty())
        return TResult::Done();

    const auto date = [&merged](const char* name) {
        return storedDate(merged.value(QString::fromLatin1(name).toLower()));
    };
    TRateDates dates{date("dateFrom"),      date("dateTo"),          date("rateChange1From"),
                     date("rateChange1To"), date("rateChange2From"), date("rateChange2To")};
    const TRateDateCheck check = ValidateRateDates(dates);
    if (!check.ok())
        return refused(check.result.text + kNotSaved);
    if (dates.cycleFrom.isValid() && dates.cycleTo.isValid() && dates.cycleTo < dates.cycleFrom)
        return refused(QStringLiteral("dateTo must not be before dateFrom.") + kNotSaved);

    params << cycleId;
    if (!session.exec(QStringLiteral("UPDATE readCycle SET %1 WHERE id = ?")
                          .arg(assignments.join(QStringLiteral(", "))),
                      params))
        return TResult::Error(
            QStringLiteral("The database did not accept the bill: %1").arg(session.lastError()) + kNotSaved,
            QStringLiteral("Bill not saved"));
    return TResult::Done(
        QStringLiteral("%1 field(s) of read cycle %2 stored.").arg(assignments.size()).arg(cycleId),
        QStringLiteral("Bill"));
}

TResult AddReadCycle(TOdbcSession& session, int meterId, const QString& from, const QString& to,
                     int* cycleId) {
    const QString caption = QStringLiteral("Read cycle not added");
    if (session.value(QStringLiteral("SELECT id FROM meter WHERE id = ?"), {meterId}).isNull())
        return TResult::Refused(QStringLiteral("There is no meter %1 (see ohmix-cli cycles).").arg(meterId),
                                caption);
    const QDate dateFrom = dateOfText(from);
    const QDate dateTo = dateOfText(to);
    if (!dateFrom.isValid())
        return TResult::Refused(
            QStringLiteral("--from must be a date (YYYY/MM/DD or DD/MM/YYYY), not \"%1\".").arg(from),
            caption);
    if (!dateTo.isValid())
        return TResult::Refused(
            QStringLiteral("--to must be a date (YYYY/MM/DD or DD/MM/YYYY), not \"%1\".").arg(to), caption);
    if (dateTo < dateFrom)
        return TResult::Refused(QStringLiteral("The read cycle must not end before it begins."), caption);
    if (!session.exec(
            QStringLiteral("INSERT INTO readCycle (nmiId, readMonth, dateFrom, dateTo, recsImported) "
                           "VALUES(?, ?, ?, ?, 0)"),
            {meterId, dateTo.month(), DateToSqlString(dateFrom), DateToSqlString(dateTo)}))
        return TResult::Error(
            QStringLiteral("The database did not accept the read cycle: %1").arg(session.lastError()),
            caption);
    const int id = session.value(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    if (cycleId)
        *cycleId = id;
    return TResult::Done(QStringLiteral("Read cycle %1 added: %2 to %3.")
                             .arg(id)
                             .arg(DateToSqlString(dateFrom), DateToSqlString(dateTo)),
                         QStringLiteral("Bill"));
}

} // namespace ReadCycleRecord
