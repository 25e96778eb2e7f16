#pragma once

#include <QString>

// What the NEM12 conversion dialog collected: tariff boundaries (half-hours after midnight, as
// decimal text), the bill's cycle dates and the rate-change dates (YYYY/MM/DD or empty).
struct TImport {
    QString peakStart;
    QString peakEnd;
    QString shoulderStart;
    QString shoulderEnd;
    QString offPeakStart;
    QString offPeakEnd;
    QString cycleDateFrom;
    QString cycleDateTo;
    QString rateChange1From;
    QString rateChange1To;
    QString rateChange2From;
    QString rateChange2To;
    bool rateChange1 = false;
    bool rateChange2 = false;
};
