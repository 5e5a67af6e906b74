// The message box and the beep: what the box shows, its owner, and the observers tests use.
#include "fixtures.h"

#include "framework/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

namespace fwtest {
namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::SetApplicationName(QStringLiteral("QLN"));
        host.resize(200, 100);
        host.show();
        Activate(&host);
    }
    QWidget host;
};

TEST_F(MessageBoxTest, ShowsAWarningWithOkCaptionedWithTheApplicationName) {
    const testsupport::ModalDriver modal;
    fw::MessageBox(QStringLiteral("Warning: something happened"));
    ASSERT_EQ(modal.seen().size(), 1U);
    const testsupport::SeenModal& seen = modal.seen()[0];
    EXPECT_TRUE(seen.wasActive);
    EXPECT_EQ(seen.title, QStringLiteral("QLN"));
    EXPECT_EQ(seen.text, QStringLiteral("Warning: something happened"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.parent.data(), &host);
    // The owner gets the activation back when the box closes.
    EXPECT_TRUE(WaitActive(&host));
}

TEST_F(MessageBoxTest, ObserverThatHandlesTheMessageShowsNoBox) {
    QStringList seen;
    fw::SetMessageObserver([&](const QString& text) {
        seen << text;
        return true;
    });
    fw::MessageBox(QStringLiteral("one"));
    fw::MessageBox(QStringLiteral("two"));
    fw::SetMessageObserver({});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MessageBoxTest, BeepsReachTheObserver) {
    int beeps = 0;
    fw::SetBeepObserver([&] { ++beeps; });
    fw::Beep();
    fw::Beep();
    fw::SetBeepObserver({});
    fw::Beep(); // the system beep again, not counted
    EXPECT_EQ(beeps, 2);
}

} // namespace
} // namespace fwtest
