// The progress dialog: what it shows, that the module's other windows take no input while it
// is up, and that its animation plays during a protocol wait.
#include "framework/event_wait.h"
#include "framework/message_box.h"
#include "framework/owner_window.h"
#include "session/CCfgWaitDlg.h"
#include "session/wait_animation.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(WaitDialog, ShowsItsMessageCaptionedWithTheApplicationName) {
    fw::SetApplicationName(QStringLiteral("QLN"));
    CCfgWaitDlg wait;
    EXPECT_EQ(wait.window(), nullptr);
    wait.Create();
    QDialog* window = wait.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QLN"));
    bool message = false;
    for (const auto* label : window->findChildren<QLabel*>()) {
        message =
            message || label->text() == QStringLiteral("Updating configuration. Please wait ...");
    }
    EXPECT_TRUE(message);
    auto* animation = window->findChild<CfgAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->property("controlId").toInt(), 1033);
    EXPECT_EQ(animation->size(), QSize(40, 39));
    wait.DestroyWindow();
    EXPECT_EQ(wait.window(), nullptr);
}

TEST(WaitDialog, OtherWindowsTakeNoInputWhileItIsUp) {
    QDialog sheet;
    sheet.show();
    QDialog hidden; // not shown: left alone
    {
        CCfgWaitDlg wait;
        wait.Create();
        EXPECT_FALSE(sheet.isEnabled());
        EXPECT_TRUE(hidden.isEnabled());
        EXPECT_TRUE(wait.window()->isEnabled());
        wait.DestroyWindow();
    }
    EXPECT_TRUE(sheet.isEnabled());
    // A window that was disabled already stays disabled.
    sheet.setEnabled(false);
    {
        CCfgWaitDlg wait;
        wait.Create();
    } // destroyed with its object
    EXPECT_FALSE(sheet.isEnabled());
}

TEST(WaitDialog, TheAnimationPlaysDuringAProtocolWait) {
    CCfgWaitDlg wait;
    wait.Create();
    auto* animation = wait.window()->findChild<CfgAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->playing());
    EXPECT_EQ(animation->frame(), 0);
    fw::EventLoopSleeper sleeper;
    sleeper.Sleep(400); // six frames' worth at 15 frames a second
    EXPECT_GT(animation->frame(), 0);
    wait.DestroyWindow();
}

TEST(WaitDialog, TheAnimationRepeatsItsTwentyFourFrames) {
    CfgAnimation animation;
    EXPECT_EQ(CfgAnimation::kFrameCount, 24);
    animation.Play();
    EXPECT_EQ(animation.frame(), 0);
    for (int i = 1; i < CfgAnimation::kFrameCount; ++i) {
        animation.Advance();
        ASSERT_EQ(animation.frame(), i);
    }
    animation.Advance(); // after the last frame, the first again
    EXPECT_EQ(animation.frame(), 0);
    animation.Stop();
    EXPECT_FALSE(animation.playing());
}

} // namespace
