#pragma once

#include <QString>

// What the NEM12 conversion dialog collected: the tariff boundaries (half-hours after midnight; an
// interval n is in a period when start < n <= end; -1 when no time was chosen), the bill's cycle
// dates and the rate-change dates (YYYY/MM/DD or empty).
struct TImport {
    int peakStart = -1;
    int peakEnd = -1;
    int shoulderStart = -1;
    int shoulderEnd = -1;
    int offPeakStart = -1;
    int offPeakEnd = -1;
    QString cycleDateFrom;
    QString cycleDateTo;
    QString rateChange1From;
    QString rateChange1To;
    QString rateChange2From;
    QString rateChange2To;
    bool rateChange1 = false;
    bool rateChange2 = false;
};
