// The file dialog in front of the conversion: cancelling converts nothing and counts as success;
// a chosen file is converted.
#include "Nem12ConvertFile.h"
#include "Nem12TestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Nem12Test;

namespace {

// Runs the action on the next file dialog while it is shown (again until it closes: the dialog
// takes a chosen file only once it has read the file's folder).
void whenDialogShows(std::function<void(QFileDialog*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(50);
    auto dialog = std::make_shared<QPointer<QFileDialog>>();
    auto seen = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, action, dialog, seen]() {
        if (!*seen) {
            *dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            *seen = !dialog->isNull();
        }
        if (*seen && !dialog->isNull() && (*dialog)->isVisible()) {
            action(*dialog);
        } else if (*seen) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Types the file's name into the dialog, as a user would, and presses Open.
void chooseFile(QFileDialog* dialog, const QString& path) {
    dialog->setDirectory(QFileInfo(path).absolutePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {  // not the widget dialog: give up rather than wait forever
        dialog->reject();
        return;
    }
    name->setText(QFileInfo(path).fileName());
    QMetaObject::invokeMethod(dialog, "accept");
}

TImport cycle() {
    TImport t;
    t.cycleDateFrom = QStringLiteral("2024/01/01");
    t.cycleDateTo = QStringLiteral("2024/01/31");
    return t;
}

TEST(ConvertNem12File, CancelConvertsNothingAndSucceeds) {
    const QString folder = newOutputFolder();
    TRawDataImport state;
    bool badFormat = false;
    MessageRecorder messages;
    whenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false, badFormat));
    EXPECT_FALSE(badFormat);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST(ConvertNem12File, ChosenFileIsConverted) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::testData(QStringLiteral("import/nem12/weekend_weekday.csv"));
    TRawDataImport state;
    bool badFormat = false;
    whenDialogShows([nem](QFileDialog* dialog) {
        chooseFile(dialog, nem);
    });
    EXPECT_TRUE(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false, badFormat));
    EXPECT_EQ(state.filePath, nem);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("weekend_weekday.nem.csv")});
}

TEST(ConvertNem12File, ChosenBadFileSetsTheBadFormatFlag) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::sharedData(QStringLiteral("nem12/Example_NEM13_consumption_data.csv"));
    TRawDataImport state;
    bool badFormat = false;
    MessageRecorder messages;
    whenDialogShows([nem](QFileDialog* dialog) {
        chooseFile(dialog, nem);
    });
    EXPECT_FALSE(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false, badFormat));
    EXPECT_TRUE(badFormat);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("Bad NEM12 Format."));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

}  // namespace
