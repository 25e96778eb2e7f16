#include "analysis/ReportPrinting.h"

#include "core/Browser.h"
#include "framework/TKorvelODBConnect.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {
const QString caption = QStringLiteral("Print Report");

TResult prepare(TKorvelODBConnect& db, int cycleId, TReportInputs& inputs) {
    TOdbcSession session;
    if (!session.open(db))
        return TResult::Error(QStringLiteral("The database cannot be opened: %1").arg(session.lastError()),
                              caption);
    return PrepareReport(session, cycleId, inputs);
}
} // namespace

TResult FillReport(TKorvelODBConnect& db, const QString& printingFolder, int cycleId, bool withSolar,
                   QString* outputPath) {
    TReportInputs inputs;
    if (const TResult prepared = prepare(db, cycleId, inputs); prepared.failed())
        return prepared;
    QString templatePath;
    if (const TResult ensured = EnsureReportTemplate(
            printingFolder, withSolar ? kSolarReportTemplate : kReportTemplate, templatePath);
        ensured.failed())
        return ensured;
    const QString output = QDir(printingFolder).filePath(kReportOutput);
    if (outputPath)
        *outputPath = output;
    return WriteReport(TReportFiller(inputs), templatePath, output);
}

void PrintReport(TKorvelODBConnect& db, const QString& printingFolder, int cycleId, QWidget* parent) {
    Q_UNUSED(parent);
    const bool withSolar =
        ShowResult(TResult::Question(QStringLiteral("Print with solar data Y/N"), caption));
    QString output;
    const TResult filled = FillReport(db, printingFolder, cycleId, withSolar, &output);
    ShowResult(filled);
    if (filled.kind == MessageKind::Error)
        return;
    OpenInBrowser(output);
}

TResult WriteReportPdf(const TReportInputs& inputs, bool withSolar, const QString& pdfPath) {
    const QString html = ReportHtml(inputs, withSolar);
    if (html.isEmpty())
        return TResult::Error(QStringLiteral("The report's page layout is missing from the program."),
                              caption);
    // QPrinter writes the file itself; it is rendered beside the target and then put in place.
    const QFileInfo target(pdfPath);
    QTemporaryDir scratch(target.absolutePath() + QStringLiteral("/.ohmix-pdf-XXXXXX"));
    if (!scratch.isValid())
        return TResult::Error(
            QStringLiteral("The PDF \"%1\" could not be written: the folder \"%2\" cannot be "
                           "written to.")
                .arg(QDir::toNativeSeparators(pdfPath), QDir::toNativeSeparators(target.absolutePath())),
            QStringLiteral("Export PDF"));
    const QString rendered = scratch.filePath(QStringLiteral("report.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(rendered);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
        printer.setDocName(QStringLiteral("Ohmix bill check"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&printer);
    }
    QFile::remove(pdfPath + QStringLiteral(".old"));
    const bool hadOld = QFileInfo::exists(pdfPath);
    if ((hadOld && !QFile::rename(pdfPath, pdfPath + QStringLiteral(".old"))) ||
        !QFile::rename(rendered, pdfPath)) {
        if (hadOld)
            QFile::rename(pdfPath + QStringLiteral(".old"), pdfPath);
        return TResult::Error(
            QStringLiteral("The PDF \"%1\" could not be written.").arg(QDir::toNativeSeparators(pdfPath)),
            QStringLiteral("Export PDF"));
    }
    QFile::remove(pdfPath + QStringLiteral(".old"));
    return TResult::Done();
}

void ExportReportPdf(TKorvelODBConnect& db, int cycleId, QWidget* parent, const QString& pdfPath) {
    TReportInputs inputs;
    if (const TResult prepared = prepare(db, cycleId, inputs); prepared.failed()) {
        ShowResult(prepared);
        return;
    }
    QString path = pdfPath;
    if (path.isEmpty()) {
        const QString suggested =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(QStringLiteral("Ohmix bill check %1.pdf").arg(inputs.totals.nmi));
        path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf)"));
        if (path.isEmpty())
            return;
    }
    ShowResult(WriteReportPdf(inputs, inputs.stats.solarKwh > 0, path));
}
