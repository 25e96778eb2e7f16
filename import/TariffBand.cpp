#include "import/TariffBand.h"

#include "framework/LocaleFormats.h"
#include "framework/TKorvelStatement.h"

#include <QDate>

namespace {

// The day of an interval: YYYY/MM/DD, YYYYMMDD or the system short date form. The fixed forms
// come first so that no locale's form can read them as another day.
QDate dayOf(const QString& dateText) {
    QDate date = KorvelSql::DateFromSqlString(dateText);
    if (!date.isValid())
        date = QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        date = LocaleFormats::ParseShortDate(dateText);
    return date;
}

} // namespace

QString BandText(TariffBand band) {
    switch (band) {
    case TariffBand::Peak:
        return QStringLiteral("PEAK");
    case TariffBand::Shoulder:
        return QStringLiteral("SHOULDER");
    case TariffBand::OffPeak:
        return QStringLiteral("OFFPEAK");
    case TariffBand::Solar:
        return QStringLiteral("SOLAR");
    }
    return QString();
}

TariffBand AssignTariffBand(const QString& dateText, int n, const TImport& import, bool dualRate) {
    TariffBand band = TariffBand::OffPeak;
    if (import.shoulderStart < n && n <= import.shoulderEnd)
        band = TariffBand::Shoulder;
    else if (import.peakStart < n && n <= import.peakEnd)
        band = TariffBand::Peak;
    // A day that cannot be read counts as a weekday.
    const QDate day = dayOf(dateText);
    if (day.isValid() && day.dayOfWeek() >= 6)
        band = dualRate ? TariffBand::Peak : TariffBand::OffPeak;
    return band;
}

QString IntervalEndTime(int n) {
    if (n == 48)
        return QStringLiteral("00:00");
    const QString hours = QString::number(n / 2);
    return hours + (n % 2 ? QStringLiteral(":30") : QStringLiteral(":00"));
}

QString FormatNemDate(const QString& yyyymmdd) {
    return yyyymmdd.mid(0, 4) + QLatin1Char('/') + yyyymmdd.mid(4, 2) + QLatin1Char('/') + yyyymmdd.mid(6, 2);
}
