#pragma once

#include "analysis/Report.h"
#include "framework/KorvelMessages.h"

#include <QString>

class QWidget;
class TKorvelODBConnect;

// The bill analysis window's "Print": asks "Print with solar data Y/N", fills the chosen template
// of the printing folder with the figures of the cycle into "reports/Test.rtf" and opens that in
// the program the desktop associates with rich text. What went wrong is shown.
void PrintReport(TKorvelODBConnect& db, const QString& printingFolder, int cycleId,
                 QWidget* parent = nullptr);

// The same without the question and without opening: the path of the filled report, or the result.
TResult FillReport(TKorvelODBConnect& db, const QString& printingFolder, int cycleId, bool withSolar,
                   QString* outputPath = nullptr);

// "Export PDF": the report's figures rendered through Qt's printing support into a PDF the user
// chooses (asked with a save dialog when pdfPath is empty). What went wrong is shown.
void ExportReportPdf(TKorvelODBConnect& db, int cycleId, QWidget* parent = nullptr,
                     const QString& pdfPath = QString());
// Renders the report of inputs into pdfPath (written under a temporary name, then put in place).
TResult WriteReportPdf(const TReportInputs& inputs, bool withSolar, const QString& pdfPath);
