#include "analysis/BillFields.h"

#include "framework/TKorvelODBConnect.h"

#include <QLocale>
#include <QStringList>

void TBillFields::set(const QString& name, const QString& text) {
    m_values.insert(name.toLower(), text);
}

bool TBillFields::contains(const QString& name) const {
    return m_values.contains(name.toLower());
}

QString TBillFields::text(const QString& name) const {
    return m_values.value(name.toLower());
}

bool TBillFields::ParseNumber(const QString& text, double& value) {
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

double TBillFields::number(const QString& name) const {
    double value = 0;
    const QString t = text(name);
    if (!ParseNumber(t, value))
        throw TAnalysisError(
            QStringLiteral("The bill field \"%1\" of read cycle %2 holds \"%3\", which is not a number.")
                .arg(name)
                .arg(m_cycleId)
                .arg(t));
    return value;
}

QDate TBillFields::date(const QString& name) const {
    const QString t = text(name).trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1String("0000/00/00")) || t.startsWith(QLatin1String("0000-00-00")))
        return QDate();
    const QString day = t.left(10);
    QDate d = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw TAnalysisError(
            QStringLiteral("The bill field \"%1\" of read cycle %2 holds \"%3\", which is not a date "
                           "(YYYY/MM/DD).")
                .arg(name)
                .arg(m_cycleId)
                .arg(t));
    return d;
}

const QStringList& TBillFields::ColumnNames() {
    static const QStringList names = {
        QStringLiteral("nmiId"),
        QStringLiteral("readMonth"),
        QStringLiteral("dateFrom"),
        QStringLiteral("dateTo"),
        QStringLiteral("rateChange1From"),
        QStringLiteral("rateChange1To"),
        QStringLiteral("rateChange2From"),
        QStringLiteral("rateChange2To"),
        QStringLiteral("totalKWH"),
        QStringLiteral("openingBalance"),
        QStringLiteral("billTotal"),
        QStringLiteral("peakCharge"),
        QStringLiteral("peakRate1"),
        QStringLiteral("peakRate2"),
        QStringLiteral("shoulderRate"),
        QStringLiteral("shoulderRate1"),
        QStringLiteral("shoulderRate2"),
        QStringLiteral("offPeakCharge"),
        QStringLiteral("offPeakRate1"),
        QStringLiteral("offPeakRate2"),
        QStringLiteral("controlledLoadRate"),
        QStringLiteral("controlledLoadRate1"),
        QStringLiteral("controlledLoadRate2"),
        QStringLiteral("meterCharge"),
        QStringLiteral("meterCharge1"),
        QStringLiteral("meterCharge2"),
        QStringLiteral("opConcession"),
        QStringLiteral("offpeakconKwh"),
        QStringLiteral("rebate"),
        QStringLiteral("potDisc"),
        QStringLiteral("otherDisc"),
        QStringLiteral("solarRate"),
        QStringLiteral("solarKwh"),
        QStringLiteral("peakKwh"),
        QStringLiteral("offpeakKwh"),
    };
    return names;
}

TResult TBillFields::Load(TOdbcSession& session, int cycleId, TBillFields& out) {
    // Every column as its stored text, so that a figure that is not a number reaches the
    // analysis as it stands (and is reported) instead of being read as 0 by the driver.
    QStringList columns;
    for (const QString& name : ColumnNames())
        columns << QStringLiteral("CAST(%1 AS TEXT)").arg(name);
    const QString sql =
        QStringLiteral("SELECT %1 FROM readCycle WHERE id = ?").arg(columns.join(QStringLiteral(", ")));
    bool found = false;
    TBillFields fields(cycleId);
    const bool ok = session.query(sql, {cycleId}, [&](const QVariantList& row) {
        found = true;
        for (int i = 0; i < ColumnNames().size() && i < row.size(); ++i) {
            const QVariant& v = row[i];
            QString text;
            if (v.isNull())
                text.clear();
            else if (v.typeId() == QMetaType::Double)
                text = QString::number(v.toDouble(), 'g', 15);
            else
                text = v.toString();
            fields.set(ColumnNames()[i], text);
        }
        return false;
    });
    const QString caption = QStringLiteral("Data Analysis");
    if (!ok)
        return TResult::Error(QStringLiteral("The bill of read cycle %1 could not be read: %2")
                                  .arg(cycleId)
                                  .arg(session.lastError()),
                              caption);
    if (!found)
        return TResult::Error(QStringLiteral("There is no read cycle with the id %1.").arg(cycleId), caption);
    out = fields;
    return TResult::Done();
}
