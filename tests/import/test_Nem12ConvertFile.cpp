// The file dialog in front of the conversion: cancelling converts nothing and counts as success;
// a chosen file is converted.
#include "ImportWindowsSupport.h"
#include "Nem12ConvertFile.h"
#include "Nem12TestSupport.h"

#include <QFileDialog>

#include <gtest/gtest.h>

using namespace Nem12Test;
using ImportWindowsTest::WhenModalShows;
using ImportWindowsTest::chooseFile;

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
    bool badFormat = false;
    MessageRecorder messages;
    WhenModalShows<QFileDialog> dialog([](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false, badFormat));
    EXPECT_TRUE(dialog.seen());
    EXPECT_FALSE(badFormat);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST(ConvertNem12File, ChosenFileIsConverted) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::testData(QStringLiteral("import/nem12/weekend_weekday.csv"));
    TRawDataImport state;
    bool badFormat = false;
    WhenModalShows<QFileDialog> dialog([nem](QFileDialog* d) { chooseFile(d, nem); });
    EXPECT_TRUE(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false, badFormat));
    EXPECT_TRUE(dialog.seen());
    EXPECT_EQ(state.filePath, nem);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("weekend_weekday.nem.csv")});
}

TEST(ConvertNem12File, ChosenBadFileSetsTheBadFormatFlag) {
    const QString folder = newOutputFolder();
    const QString nem = TestHome::publishedData(QStringLiteral("nem12/Example_NEM13_consumption_data.csv"));
    TRawDataImport state;
    bool badFormat = false;
    MessageRecorder messages;
    WhenModalShows<QFileDialog> dialog([nem](QFileDialog* d) { chooseFile(d, nem); });
    EXPECT_FALSE(ConvertNem12File(state, folder, QStringLiteral("2024/01/31"), cycle(), {}, false, badFormat));
    EXPECT_TRUE(badFormat);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("Bad NEM12 Format."));
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

}  // namespace
