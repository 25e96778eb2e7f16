#pragma once

#include "Nem12Types.h"
#include "TImport.h"

#include <QString>

// NEM12 conversion without any window: the pre-scan, the conversion pass and the writing of the
// meter data import file (".nem.csv").
//
// The pre-scan reads the whole file once and notes, for the one NMI being converted, where each
// day's 300 record of each register is (line and byte offset). The conversion pass then reads
// those records day by day, one reader per register, and adds them into half-hours. So however
// the file orders its registers, the conversion holds one day of data and the small index, never
// the file's intervals.

// Fills the pre-scan findings of state (whose filePath is set) and returns the number of interval
// days the import file gets. When the file is refused, state.messageText / messageTitle say why
// (state.badFormat tells a format refusal) and the result is 0.
int ScanNem12File(TRawDataImport& state);

// Converts the NEM12 file state.filePath (NMI state.requestedNmi, or the file's first NMI) into
// outputFolder/<name>.nem.csv. Shows the refusal or failure through ShowMessage and returns false
// (setting badFormat when the pre-scan refused the file); nothing is written then. On success the
// summary is in state.summary, and when other NMIs were left out or days had no general
// consumption an information message says so.
bool ConvertNem12Path(TRawDataImport& state, const QString& outputFolder, const QString& cycleTo,
                      const TImport& import, const Nem12Progress& progress, bool dualRate, bool& badFormat);

// The two steps of ConvertNem12Path, for a caller that needs the pre-scan's findings (the file's
// first and last day) before it converts: the file is then scanned once, not twice.
bool ScanForConversion(TRawDataImport& state, const Nem12Progress& progress, bool& badFormat);
bool ConvertScanned(TRawDataImport& state, const QString& outputFolder, const TImport& import,
                    const Nem12Progress& progress, bool dualRate);
