#include "analysis/MeterDetails.h"

#include "core/Texts.h"
#include "framework/TKorvelODBConnect.h"

#include <QUrl>

namespace MeterDetails {

namespace {
const QString kMapSearchPage = QStringLiteral("https://www.google.com/maps?q=");
}

QString MeterRowSelect(int meterId) {
    return QStringLiteral("SELECT * FROM Meter WHERE id = %1").arg(meterId);
}

QString MeterRowCondition(int meterId) {
    return QStringLiteral("id = %1").arg(meterId);
}

int NewestMeterId(TKorvelODBConnect& db, const QString& nmi) {
    return db.ValueParams(QStringLiteral("SELECT MAX(id) FROM meter WHERE nmi = ?"), {nmi}).toInt();
}

QStringList PeakTimeEntries() {
    QStringList entries;
    const auto addHour = [&entries](int hour, const char* half) {
        entries << QStringLiteral("%1:00 %2").arg(hour).arg(QLatin1String(half))
                << QStringLiteral("%1:30 %2").arg(hour).arg(QLatin1String(half));
    };
    addHour(12, "am");
    for (int hour = 1; hour <= 10; ++hour)
        addHour(hour, "am");
    addHour(12, "pm");
    for (int hour = 1; hour <= 11; ++hour)
        addHour(hour, "pm");
    return entries;
}

QStringList PrecisionEntries() {
    return {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
            QStringLiteral("6")};
}

QString MapSearchUrl(const QString& address) {
    // Everything outside the unreserved set is encoded, blanks as "%20".
    return kMapSearchPage + QString::fromLatin1(QUrl::toPercentEncoding(address));
}

} // namespace MeterDetails
