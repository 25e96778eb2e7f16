#pragma once

#include "framework/KorvelMessages.h"

#include <QString>

#include <array>

class TKorvelODBConnect;

// The current meter's configuration, refilled by LoadMeterConfig whenever a meter is selected.
// Flags follow the meter table's columns 10 to 21 (see the meter table's column order).
struct TConfig {
    bool valid = false;
    int decimalPlaces = 0;
    int billDecimalPlaces = 0;
    float gstRate = 0.0f;

    bool tariffIncGst = false;           // meter column 10
    bool meterIncGst = false;            // 11
    bool incPeak = false;                // 12
    bool incOffPeak = false;             // 13
    bool incShoulder = false;            // 14
    bool incControlledLoad = false;      // 15
    bool peakControlledLoadRate = false; // 16
    bool excludeLastDay = false;         // 17
    bool solarGeneration = false;        // 18
    bool premiumFeedIn = false;          // 19
    bool dualRate = false;               // 21

    // fields column 1, then the peak, shoulder, off-peak and controlled-load lists of the bands
    // the meter includes, joined by ","
    QString bandColumns;
    // fields columns 1 to 15 in the order 1, 2, 4, 3, 5, 6 ... 15: slot 0 the columns always used,
    // 1 peak, 2 shoulder, 3 off-peak, 4 controlled load, 5 to 14 the rate-change period lists
    std::array<QString, 15> fieldNames;
};

// Refills config with the meter meterId and the fields row of db's database (the fields row is
// made from the table's column defaults when it is missing). Without the meter or the fields row
// config.valid becomes false and nothing is reported. A meter value that does not convert leaves
// config as it was and gives a warning that names the value and the meter.
TResult LoadMeterConfig(TKorvelODBConnect& db, int meterId, TConfig& config);
