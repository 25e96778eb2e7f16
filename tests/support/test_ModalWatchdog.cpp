#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// The shared test main fails a test that leaves a modal window open, and closes the window, so
// that no test waits for a person.
TEST(ModalWatchdog, UnexpectedMessageBoxFailsTheTestAndIsClosed) {
    EXPECT_NONFATAL_FAILURE(
        QMessageBox::warning(nullptr, QStringLiteral("Left open"), QStringLiteral("Nobody answers")),
        "QMessageBox \"Left open\": Nobody answers");
}
