// The tariff and text helpers of Utils that the NEM12 conversion uses.
#include "LocaleFormats.h"
#include "Utils.h"

namespace {

int boundary(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The day of an interval: YYYY/MM/DD, YYYYMMDD or the system short date form. The fixed forms
// come first so that no locale's form can read them as another day.
QDate dayOf(const QString& dateText) {
    QDate date = QDate::fromString(dateText, QStringLiteral("yyyy/MM/dd"));
    if (!date.isValid())
        date = QDate::fromString(dateText, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        date = LocaleFormats::ParseShortDate(dateText);
    return date;
}

}  // namespace

QStringList Utils::SplitNonEmpty(const QString& text, QChar separator) {
    return text.split(separator, Qt::SkipEmptyParts);
}

QString Utils::AssignTariffBand(const QString& dateText, int n, const TImport& import, bool dualRate) {
    QString band = QStringLiteral("OFFPEAK");
    if (boundary(import.shoulderStart) < n && n <= boundary(import.shoulderEnd))
        band = QStringLiteral("SHOULDER");
    else if (boundary(import.peakStart) < n && n <= boundary(import.peakEnd))
        band = QStringLiteral("PEAK");
    // A day that cannot be read counts as a weekday.
    const QDate day = dayOf(dateText);
    if (day.isValid() && day.dayOfWeek() >= 6)
        band = dualRate ? QStringLiteral("PEAK") : QStringLiteral("OFFPEAK");
    return band;
}

QString Utils::IntervalEndTime(int n) {
    if (n == 48)
        return QStringLiteral("00:00");
    const QString hours = QString::number(n / 2);
    return hours + (n % 2 ? QStringLiteral(":30") : QStringLiteral(":00"));
}

QString Utils::FormatNemDate(const QString& yyyymmdd) {
    return yyyymmdd.mid(0, 4) + QLatin1Char('/') + yyyymmdd.mid(4, 2) + QLatin1Char('/') + yyyymmdd.mid(6, 2);
}
