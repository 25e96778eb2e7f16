#pragma once

#include "import/Nem12Types.h"
#include "import/TImport.h"

#include <QString>

#include <cstddef>

// NEM12 conversion without any window: the pre-scan, the conversion pass and the writing of the
// meter data import file (".nem.csv").
//
// The pre-scan reads the whole file once and notes, for the one NMI being converted, where each
// day's 300 record of each register is (line and byte offset). The conversion pass then reads
// those records day by day, one reader per register, and adds them into half-hours. So however
// the file orders its registers, the conversion holds one day of data and the small index, never
// the file's intervals.

// The longest line a NEM12 file may have. The longest record, a 300 record of 5-minute data with
// 288 values of 15 characters and its reason and time stamps, is under 5,000 bytes; a longer line
// is no NEM12 record, and the file is refused at it rather than read on without end.
constexpr size_t kNem12MaxLineLength = 64 * 1024;

// Fills the pre-scan findings of state (whose filePath is set), with the number of interval days
// the import file gets in state.intervalDays. Refused or Failed, with the message saying why, when
// the file cannot be converted.
Nem12Result ScanNem12File(TRawDataImport& state);

// Converts the NEM12 file state.filePath (NMI state.requestedNmi, or the file's first NMI) into
// outputFolder/<name>.nem.csv; nothing is written unless it succeeds. On success the summary is in
// state.summary, and when other NMIs were left out or days had no general consumption the
// result's message says so. Nothing is shown: the caller presents the message.
Nem12Result ConvertNem12Path(TRawDataImport& state, const QString& outputFolder, const QString& cycleTo,
                             const TImport& import, const Nem12Progress& progress, bool dualRate);

// The two steps of ConvertNem12Path, for a caller that needs the pre-scan's findings (the file's
// first and last day) before it converts: the file is then scanned once, not twice.
Nem12Result ScanForConversion(TRawDataImport& state, const Nem12Progress& progress);
Nem12Result ConvertScanned(TRawDataImport& state, const QString& outputFolder, const TImport& import,
                           const Nem12Progress& progress, bool dualRate);
