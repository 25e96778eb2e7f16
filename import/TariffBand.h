#pragma once

#include "import/TImport.h"

#include <QString>

// The tariff band of a half-hour interval. The band is written into the meter data import file and
// stored in readings.periodType as "PEAK", "SHOULDER", "OFFPEAK" or "SOLAR" (BandText).
enum class TariffBand { Peak, Shoulder, OffPeak, Solar };

QString BandText(TariffBand band);

// The band of interval n (1 to 48; interval n ends n half-hours after midnight) on a day: shoulder
// when shoulderStart < n <= shoulderEnd, else peak when peakStart < n <= peakEnd, else off peak;
// on a Saturday or Sunday peak with a dual-rate tariff and off peak without. There is no wrap past
// midnight. The day is YYYY/MM/DD, YYYYMMDD or the system short date; a day that cannot be read
// counts as a weekday.
TariffBand AssignTariffBand(const QString& dateText, int n, const TImport& import, bool dualRate);

// The end time of interval n: "0:30", "1:00", ... "23:30", and "00:00" for n = 48.
QString IntervalEndTime(int n);

// YYYYMMDD as YYYY/MM/DD (characters 1-4, "/", 5-6, "/", 7-8).
QString FormatNemDate(const QString& yyyymmdd);
