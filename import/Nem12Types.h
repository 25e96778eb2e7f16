#pragma once

#include "framework/KorvelMessages.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Status texts of a conversion: panel 0 "Analyzing, please wait...", panel 1
// "Processing Register E1 Line: 12" and so on. The dialog shows them in its status bar and lets
// pending events run; the command-line program and the tests may pass nothing.
using Nem12Progress = std::function<void(int panel, const QString& text)>;

// The register group a data stream belongs to, chosen by the NMI suffix of its 200 record.
enum class RegisterGroup { None, General, ControlledLoad, Solar };

// "E1", "E3", "N1", "N31": general; "E2", "N2": controlled load; "B1", "B3", "N3": solar.
// Every other suffix (reactive Q/K channels, voltage, ...) is not converted.
RegisterGroup RegisterGroupOf(const QString& suffix);

// One 200 record of the converted NMI whose suffix is in a register group.
struct Nem12Block {
    int line = 0; // line number of the 200 record
    QString suffix;
    QString meterSerial;
    RegisterGroup group = RegisterGroup::None;
    int intervalMinutes = 30;
    int valuesPerDay = 48; // 1440 / interval length
    int unitShift = 0;     // Wh -3, kWh 0, MWh 3
    int channel = 0;       // index of the register (suffix + meter serial) in Nem12Index::channels
};

// Where a 300 record of the converted NMI is: found by the pre-scan, read by the conversion pass.
struct Nem12DayRef {
    int date = 0;      // YYYYMMDD
    int line = 0;      // line number of the 300 record
    qint64 offset = 0; // byte offset of the 300 record
    int block = 0;     // index in Nem12Index::blocks
    int channel = 0;
};

struct Nem12Index {
    std::vector<Nem12Block> blocks;
    QStringList channels;             // "E1" or "E1 (meter 123)" per register
    std::vector<Nem12DayRef> records; // sorted by date, then register
};

// What the conversion wrote, for the command-line summary and the dialog.
struct Nem12Summary {
    QString nmi;
    QStringList otherNmis; // NMIs of the file that were left out
    int days = 0;
    int intervals = 0;       // half-hour lines written
    int64_t peakNanoKwh = 0; // general consumption per band
    int64_t shoulderNanoKwh = 0;
    int64_t offPeakNanoKwh = 0;
    int64_t controlledLoadNanoKwh = 0;
    int64_t solarNanoKwh = 0;
    int notActualIntervals = 0; // half-hours with a value whose quality is not "A"
    int daysWithoutGeneral = 0; // days with controlled-load or solar data only: written with general 0
    int daysOutsideCycle = 0;   // days of the file outside the read cycle given: not converted
    QString outputPath;
};

// What a conversion, or its pre-scan, came to.
enum class Nem12Outcome {
    Done,         // converted (or scanned); the summary (the findings) is in the conversion's state
    NoFileChosen, // the file dialog was cancelled: nothing converted, which is no failure
    Refused,      // the pre-scan refused the file: no NEM12 file that can be converted; nothing written
    Failed,       // the file could not be read or written, a day of it is no date, or one of its records
                  // cannot be converted; nothing written
};

struct Nem12Result {
    Nem12Outcome outcome = Nem12Outcome::Done;
    // What to tell the user: why the file was refused or a record of it cannot be converted ("Bad
    // NEM12 Format.", TResult::Refused: told in an information box as it has always been), another
    // failure (an error), or after a conversion a note on what was left out (information; empty
    // when there is nothing).
    TResult message;

    bool succeeded() const { return outcome == Nem12Outcome::Done || outcome == Nem12Outcome::NoFileChosen; }
};

// The state of one conversion.
struct TRawDataImport {
    QDateTime cycleTo;
    QString filePath;
    QString nmi;       // the NMI converted
    QString firstDate; // first and last interval day, YYYYMMDD
    QString lastDate;
    QString currentLine;
    int intervalDays = 0; // days that the import file gets: every day with data of a converted register

    QString requestedNmi; // the NMI to convert; empty: the first of the file

    // Findings of the pre-scan.
    bool headerFound = false; // a 100 record
    bool nem12Found = false;  // the text "NEM12"
    bool nem13Found = false;  // a NEM13 header or a 250 record
    bool record200Found = false;
    bool record300Found = false;
    bool emptyFile = false;
    QStringList nmis; // every NMI of the file, in order
    Nem12Index index;

    Nem12Summary summary;
};
