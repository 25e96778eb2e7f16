#include "analysis/TConfig.h"

#include "core/Texts.h"
#include "framework/TKorvelODBConnect.h"

#include <QLocale>

namespace {

// Names of the meter columns LoadMeterConfig reads, for messages.
QString meterColumnName(int column) {
    switch (column) {
    case 8:
        return QStringLiteral("decimalPlaces");
    case 9:
        return QStringLiteral("gstRate");
    case 10:
        return QStringLiteral("tariffIncGst");
    case 11:
        return QStringLiteral("meterIncGst");
    case 12:
        return QStringLiteral("incPeak");
    case 13:
        return QStringLiteral("incOffPeak");
    case 14:
        return QStringLiteral("incShoulder");
    case 15:
        return QStringLiteral("incControlledLoad");
    case 16:
        return QStringLiteral("peakControlledLoadRate");
    case 17:
        return QStringLiteral("excludeLastDay");
    case 18:
        return QStringLiteral("solarGeneration");
    case 19:
        return QStringLiteral("premiumFeedIn");
    case 20:
        return QStringLiteral("billDecimalPlaces");
    case 21:
        return QStringLiteral("dualRate");
    default:
        return QStringLiteral("column %1").arg(column);
    }
}

// A meter value that does not convert; carries what the message names.
struct MeterValueError {
    int column;
    QString text;
    QString expected;
};

int meterInt(const QStringList& meter, int column) {
    bool ok = false;
    const int value = meter.value(column).trimmed().toInt(&ok);
    if (!ok)
        throw MeterValueError{column, meter.value(column), QStringLiteral("a whole number")};
    return value;
}

float meterFloat(const QStringList& meter, int column) {
    // The driver hands numbers over with "." whatever the desktop's locale.
    const QString text = meter.value(column).trimmed();
    if (text.isEmpty())
        return 0.0f;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw MeterValueError{column, meter.value(column), QStringLiteral("a number")};
    return float(value);
}

bool meterBool(const QStringList& meter, int column) {
    try {
        return Texts::TextToBool(meter.value(column));
    } catch (const ConversionError&) {
        throw MeterValueError{column, meter.value(column), QStringLiteral("True or False")};
    }
}

} // namespace

TResult LoadMeterConfig(TKorvelODBConnect& db, int meterId, TConfig& config) {
    const QStringList meter =
        db.getFieldValuesList(QStringLiteral("SELECT * FROM meter WHERE id = %1").arg(meterId), 23);
    const QString fieldsSql = QStringLiteral("SELECT * FROM fields");
    QStringList fields = db.getFieldValuesList(fieldsSql, 16);
    if (fields.isEmpty()) {
        db.ExecDirect(QStringLiteral("INSERT INTO fields(id) VALUES(1)"), true);
        fields = db.getFieldValuesList(fieldsSql, 16);
    }
    if (meter.isEmpty() || fields.isEmpty()) {
        config.valid = false;
        return TResult::Done();
    }

    // Read into a copy, so that a value that does not convert leaves the record as it was.
    TConfig c = config;
    try {
        c.decimalPlaces = meterInt(meter, 8);
        c.billDecimalPlaces = meterInt(meter, 20);
        c.gstRate = meterFloat(meter, 9);
        c.tariffIncGst = meterBool(meter, 10);
        c.meterIncGst = meterBool(meter, 11);
        c.incPeak = meterBool(meter, 12);
        c.incOffPeak = meterBool(meter, 13);
        c.incShoulder = meterBool(meter, 14);
        c.incControlledLoad = meterBool(meter, 15);
        c.peakControlledLoadRate = meterBool(meter, 16);
        c.excludeLastDay = meterBool(meter, 17);
        c.solarGeneration = meterBool(meter, 18);
        c.premiumFeedIn = meterBool(meter, 19);
        c.dualRate = meterBool(meter, 21);
    } catch (const MeterValueError& e) {
        return TResult::Warning(
            QStringLiteral("The value \"%1\" of meter %2 reads \"%3\", which is not %4.\r\n"
                           "The meter's configuration could not be loaded; correct the value in "
                           "the meter details.")
                .arg(meterColumnName(e.column))
                .arg(meterId)
                .arg(e.text, e.expected),
            QStringLiteral("Meter Configuration"));
    }

    static const int storeOrder[15] = {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int slot = 0; slot < 15; ++slot)
        c.fieldNames[size_t(slot)] = fields.value(storeOrder[slot]);
    c.bandColumns = fields.value(1);
    if (c.incPeak)
        c.bandColumns += QLatin1Char(',') + fields.value(2);
    if (c.incShoulder)
        c.bandColumns += QLatin1Char(',') + fields.value(4);
    if (c.incOffPeak)
        c.bandColumns += QLatin1Char(',') + fields.value(3);
    if (c.incControlledLoad)
        c.bandColumns += QLatin1Char(',') + fields.value(5);
    c.valid = true;
    config = c;
    return TResult::Done();
}
