// GoogleTest under a QApplication, for tests whose code under test shows windows. The tests
// answer every window themselves, so they run on the offscreen platform unless told otherwise
// (CTest's test discovery runs the binaries without the tests' environment).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
