#include "analysis/AnalysisDatabase.h"

#include "analysis/TConfig.h"
#include "core/Schema.h"
#include "framework/TKorvelODBConnect.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>

namespace {
TResult notUsable(const QString& text) {
    return TResult::Error(text, QStringLiteral("Database not usable"));
}
TResult meterError(const QString& text) {
    return TResult::Error(text, QStringLiteral("Meter Configuration"));
}
} // namespace

TResult OpenOhmixSession(TOdbcSession& session, const QString& databaseFile) {
    if (databaseFile.isEmpty()) {
        if (!session.open(QStringLiteral("DSN=ohmix;")))
            return notUsable(
                QStringLiteral("The data source \"ohmix\" cannot be opened: %1").arg(session.lastError()));
        return TResult::Done();
    }
    // The driver would make a new, empty database of a missing file.
    if (!QFileInfo(databaseFile).isFile())
        return notUsable(QStringLiteral("The database file \"%1\" does not exist.").arg(databaseFile));
    if (const TResult sqlite = CheckSqliteFile(databaseFile); sqlite.failed())
        return notUsable(QStringLiteral("The file \"%1\" cannot be used as a database: %2")
                             .arg(databaseFile, sqlite.text));
    if (!session.open(SqliteConnectText(databaseFile)))
        return notUsable(QStringLiteral("The database \"%1\" cannot be opened: %2")
                             .arg(databaseFile, session.lastError()));
    return TResult::Done();
}

TResult ReadMeterConfig(TOdbcSession& session, int meterId, TConfig& config) {
    static const QStringList columns = {
        QStringLiteral("decimalPlaces"),     QStringLiteral("billDecimalPlaces"),
        QStringLiteral("gstRate"),           QStringLiteral("tariffIncGst"),
        QStringLiteral("meterIncGst"),       QStringLiteral("incPeak"),
        QStringLiteral("incOffPeak"),        QStringLiteral("incShoulder"),
        QStringLiteral("incControlledLoad"), QStringLiteral("peakControlledLoadRate"),
        QStringLiteral("excludeLastDay"),    QStringLiteral("solarGeneration"),
        QStringLiteral("premiumFeedIn"),     QStringLiteral("dualRate")};
    QStringList casts;
    for (const QString& c : columns)
        casts << QStringLiteral("CAST(%1 AS TEXT)").arg(c);
    QHash<QString, QString> values;
    bool found = false;
    const bool ok = session.query(
        QStringLiteral("SELECT %1 FROM meter WHERE id = ?").arg(casts.join(QStringLiteral(", "))), {meterId},
        [&](const QVariantList& row) {
            found = true;
            for (int i = 0; i < columns.size(); ++i)
                values.insert(columns[i], row.value(i).toString().trimmed());
            return false;
        });
    if (!ok)
        return meterError(
            QStringLiteral("The meter %1 could not be read: %2").arg(meterId).arg(session.lastError()));
    if (!found)
        return meterError(QStringLiteral("There is no meter with the id %1.").arg(meterId));

    auto bad = [&](const QString& column, const QString& expected) {
        return meterError(QStringLiteral("The meter %1 has \"%2\" in %3, which is not %4.")
                              .arg(meterId)
                              .arg(values.value(column), column, expected));
    };
    TConfig c = config;
    bool okNumber = false;
    c.decimalPlaces = values.value(QStringLiteral("decimalPlaces")).toInt(&okNumber);
    if (!okNumber)
        return bad(QStringLiteral("decimalPlaces"), QStringLiteral("a whole number"));
    c.billDecimalPlaces = values.value(QStringLiteral("billDecimalPlaces")).toInt(&okNumber);
    if (!okNumber)
        return bad(QStringLiteral("billDecimalPlaces"), QStringLiteral("a whole number"));
    const QString gst = values.value(QStringLiteral("gstRate"));
    c.gstRate = gst.isEmpty() ? 0.0f : QLocale::c().toFloat(gst, &okNumber);
    if (!gst.isEmpty() && !okNumber)
        return bad(QStringLiteral("gstRate"), QStringLiteral("a number"));

    // The first flag that is neither True, False nor a number names itself in unreadable.
    QString unreadable;
    auto flag = [&](const char* column, bool& out) {
        const QString name = QString::fromLatin1(column);
        const QString t = values.value(name);
        if (t.isEmpty() || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        bool isNumber = false;
        const double v = QLocale::c().toDouble(t, &isNumber);
        if (!isNumber) {
            unreadable = name;
            return false;
        }
        out = v != 0;
        return true;
    };
    if (!flag("tariffIncGst", c.tariffIncGst) || !flag("meterIncGst", c.meterIncGst) ||
        !flag("incPeak", c.incPeak) || !flag("incOffPeak", c.incOffPeak) ||
        !flag("incShoulder", c.incShoulder) || !flag("incControlledLoad", c.incControlledLoad) ||
        !flag("peakControlledLoadRate", c.peakControlledLoadRate) ||
        !flag("excludeLastDay", c.excludeLastDay) || !flag("solarGeneration", c.solarGeneration) ||
        !flag("premiumFeedIn", c.premiumFeedIn) || !flag("dualRate", c.dualRate))
        return bad(unreadable, QStringLiteral("True, False or a number"));
    c.valid = true;
    config = c;
    return TResult::Done();
}

TResult ListMetersAndCycles(TOdbcSession& session, std::vector<TMeterListEntry>& meters) {
    meters.clear();
    QHash<int, size_t> byId;
    bool ok = session.query(QStringLiteral("SELECT id, nmi, address FROM meter ORDER BY nmi"), {},
                            [&](const QVariantList& row) {
                                TMeterListEntry m;
                                m.id = row.value(0).toInt();
                                m.nmi = row.value(1).toString();
                                m.address = row.value(2).toString();
                                byId.insert(m.id, meters.size());
                                meters.push_back(m);
                                return true;
                            });
    if (ok)
        ok = session.query(
            QStringLiteral("SELECT readCycle.id, readCycle.nmiId, CAST(readCycle.dateFrom AS TEXT), "
                           "CAST(readCycle.dateTo AS TEXT), CAST(readCycle.billTotal AS TEXT), "
                           "(SELECT COUNT(*) FROM readings WHERE readings.periodId = readCycle.id) "
                           "FROM readCycle ORDER BY readCycle.dateTo DESC, readCycle.id DESC"),
            {}, [&](const QVariantList& row) {
                const auto it = byId.constFind(row.value(1).toInt());
                if (it == byId.constEnd())
                    return true;
                TCycleListEntry c;
                c.id = row.value(0).toInt();
                c.dateFrom = row.value(2).toString();
                c.dateTo = row.value(3).toString();
                c.billTotal = row.value(4).toString();
                c.readings = row.value(5).toLongLong();
                meters[*it].cycles.push_back(c);
                return true;
            });
    if (!ok)
        return TResult::Error(
            QStringLiteral("The meters and read cycles could not be read: %1").arg(session.lastError()),
            QStringLiteral("Data Analysis"));
    return TResult::Done();
}
