#include "TestHome.h"

#include <QApplication>
#include <gtest/gtest.h>

// One main for every test program: a private home first, then the (offscreen) application
// object that widget tests need, then the tests.
int main(int argc, char** argv) {
    TestHome::setUp();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    TestHome::tearDown();
    return rc;
}
