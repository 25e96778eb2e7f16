#pragma once

#include "analysis/AnalysisRecords.h"
#include "analysis/TConfig.h"
#include "framework/KorvelMessages.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class TOdbcSession;

// The printed summary of a read cycle: a rich-text template whose tags ("[totalKwhPeak]", ...)
// stand for the figures of the analysis and the verification, filled line by line into
// "reports/Test.rtf" below the printing folder.

// What the report reads: the figures of one analysed and verified cycle.
struct TReportInputs {
    TReadingStats stats;
    TBillTotals totals;
    TConfig config;
    QString billFormat = QStringLiteral("####0.00");
    double peakCharge = 0;    // the bill field peakCharge
    double offPeakCharge = 0; // the bill field offPeakCharge
    QString versionText;
    QDate today;
};

// Analyses and verifies the cycle and gathers what its report shows. An error ("Print Report")
// when the cycle cannot be read, has no readings or no bill total.
TResult PrepareReport(TOdbcSession& session, int cycleId, TReportInputs& inputs);

// How a figure is written into the document: rich text (backslash, braces and letters outside
// ASCII escaped) or HTML.
enum class ReportMarkup { richText, html };

class TReportFiller {
public:
    explicit TReportFiller(TReportInputs inputs, ReportMarkup markup = ReportMarkup::richText);

    // The line with the first occurrence of each tag replaced ("[discOther]" is in Tags() twice, so
    // two of those are replaced). Only the line's own text is read for tags, never what is put in.
    // Tags of the line left unfilled (a tag repeated) are added to unfilled.
    QString FillReportLine(const QString& line, QStringList* unfilled = nullptr) const;

    // Every tag, in the order they are replaced.
    static const QStringList& Tags();
    // The tags still in a text.
    static QStringList TagsIn(const QString& text);
    // Each tag with its text (unescaped), in the order of Tags().
    const std::vector<std::pair<QString, QString>>& values() const { return m_values; }
    QString value(const QString& tag) const;
    // The meter configuration after the preparation (bands without kWh are not included).
    const TConfig& config() const { return m_inputs.config; }

private:
    QString escaped(const QString& text) const;
    TReportInputs m_inputs;
    ReportMarkup m_markup;
    std::vector<std::pair<QString, QString>> m_values;
    QHash<QString, QStringList> m_textsByTag; // the texts of a tag in table order
};

// The template file names.
inline const QString kReportTemplate = QStringLiteral("ohmix.rtf");
inline const QString kSolarReportTemplate = QStringLiteral("ohmixsolar.rtf");
inline const QString kReportOutput = QStringLiteral("reports/Test.rtf");

// The template of a report in the printing folder; the copy shipped with the program is put there
// when it is missing (a template the user edited is kept). An error names the file that could not
// be made.
TResult EnsureReportTemplate(const QString& printingFolder, const QString& templateName, QString& path);

// Fills the template into the output file. The output is written under a temporary name and then
// replaces the earlier report, so a failure leaves the earlier report as it was. An error names the
// template that is missing or unreadable, or the output that could not be written; a warning
// names tags the template still holds after filling (a tag repeated on a line).
TResult WriteReport(const TReportFiller& filler, const QString& templatePath, const QString& outputPath);

// The report as an HTML document (the same figures, for the PDF export).
QString ReportHtml(const TReportInputs& inputs, bool withSolar);
