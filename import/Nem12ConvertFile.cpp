#include "import/Nem12ConvertFile.h"

#include <QDir>
#include <QFileDialog>

Nem12Result ConvertNem12File(TRawDataImport& state, const QString& outputFolder, const QString& cycleTo,
                             const TImport& import, const Nem12Progress& progress, bool dualRate,
                             QWidget* parent) {
    // Start in "meter_data", the folder above the export folder, when it exists.
    QDir start(outputFolder);
    if (!start.cdUp())
        start = QDir::home();
    const QString path =
        QFileDialog::getOpenFileName(parent, QStringLiteral("Open NEM12 File"), start.path(),
                                     QStringLiteral("NEM12 files (*.csv *.CSV);;All files (*)"));
    if (path.isEmpty())
        return Nem12Result{Nem12Outcome::NoFileChosen, TResult::Done()};
    state.filePath = path;
    return ConvertNem12Path(state, outputFolder, cycleTo, import, progress, dualRate);
}
