// The file dialog in front of the conversion: cancelling converts nothing and counts as success;
// a chosen file is converted, a bad one refused with the message the conversion dialog shows.
#include "import/Nem12ConvertFile.h"
#include "tests/import/ImportWindowsSupport.h"
#include "tests/import/Nem12TestSupport.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace Nem12Test;
using ImportWindowsTest::chooseFile;
using ImportWindowsTest::WhenModalShows;

namespace {

TImport cycle() {
    TImport t;
    t.cycleDateFrom = QStringLiteral("2024/01/01");
    t.cycleDateTo = QStringLiteral("2024/01/31");
    return t;
}

TEST(ConvertNem12File, CancelConvertsNothingAndSucceeds) {
    const QString folder = newOutputFolder();
    TRawDataImport state;
    MessageRecorder messages;
    WhenModalShows<QFileDialog> dialog([](QFileDialog* d) { d->reject(); });
    const Nem12Result r = ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false);
    EXPECT_TRUE(dialog.seen());
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.outcome, Nem12Outcome::NoFileChosen);
    EXPECT_TRUE(r.message.text.isEmpty());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST(ConvertNem12File, ChosenFileIsConverted) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::testData(QStringLiteral("import/nem12/weekend_weekday.csv"));
    TRawDataImport state;
    WhenModalShows<QFileDialog> dialog([nem](QFileDialog* d) { chooseFile(d, nem); });
    EXPECT_EQ(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false).outcome,
              Nem12Outcome::Done);
    EXPECT_TRUE(dialog.seen());
    EXPECT_EQ(state.filePath, nem);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("weekend_weekday.nem.csv")});
}

TEST(ConvertNem12File, ChosenBadFileIsRefused) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::publishedData(QStringLiteral("nem12/Example_NEM13_consumption_data.csv"));
    TRawDataImport state;
    MessageRecorder messages;
    WhenModalShows<QFileDialog> dialog([nem](QFileDialog* d) { chooseFile(d, nem); });
    const Nem12Result r = ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.outcome, Nem12Outcome::Refused);
    EXPECT_EQ(r.message.caption, QStringLiteral("Bad NEM12 Format."));
    EXPECT_EQ(r.message.icon(), MessageIcon::Information);
    EXPECT_TRUE(messages.messages.empty()); // the dialog shows it, not the conversion
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

} // namespace
