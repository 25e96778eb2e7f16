#pragma once

#include "import/Nem12Converter.h"

class QWidget;

// Asks for the NEM12 file with an open-file dialog and converts it (ConvertNem12Path). A
// cancelled dialog converts nothing (NoFileChosen, which counts as success).
Nem12Result ConvertNem12File(TRawDataImport& state, const QString& outputFolder, const QString& cycleTo,
                             const TImport& import, const Nem12Progress& progress, bool dualRate,
                             QWidget* parent = nullptr);
