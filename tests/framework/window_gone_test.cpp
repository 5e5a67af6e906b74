// A modal window that another client destroys (X's DestroyNotify for it reaches the
// application's native event filters before Qt handles it) ends its run as Escape would: a
// sheet closes through its Cancel path. The X errors of Qt's later requests for the window that
// is gone are dropped; the notices and errors of other windows are left alone. The events are
// built here in X's layout and handed to the event dispatcher's filters, as the X platform
// hands them.
#include "fixtures.h"

#include "framework/message_box.h"
#include "framework/property_sheet.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace fwtest;

// X protocol: DestroyNotify (17) and an error (response type 0, BadWindow is 3).
struct DestroyNotify {
    std::uint8_t responseType = 17;
    std::uint8_t pad = 0;
    std::uint16_t sequence = 0;
    std::uint32_t event = 0;
    std::uint32_t window = 0;
    std::uint8_t rest[20] = {};
};

struct XError {
    std::uint8_t responseType = 0;
    std::uint8_t errorCode = 3;
    std::uint16_t sequence = 0;
    std::uint32_t resourceId = 0;
    std::uint8_t rest[24] = {};
};

// Whether a filter took the event.
template <typename Event> bool Deliver(Event event) {
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event,
                                                                   &result);
}

bool DestroyedBySomeoneElse(WId window) {
    DestroyNotify notice;
    notice.event = notice.window = static_cast<std::uint32_t>(window);
    return Deliver(notice);
}

bool ErrorAbout(WId window) {
    XError error;
    error.resourceId = static_cast<std::uint32_t>(window);
    return Deliver(error);
}

class WindowGone : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 100);
        host.show();
        Activate(&host);
        sheet.SetTitle(QStringLiteral("Sheet"));
        sheet.AddPage(&page);
    }

    QWidget host;
    testsupport::ModalDriver modal;
    EventLog log;
    Recorder recorder;
    FakePage page{QStringLiteral("p0"), log};
    fw::PropertySheet sheet;
};

TEST_F(WindowGone, ASheetDestroyedFromOutsideClosesAsCancel) {
    WId gone = 0;
    const int result = RunSheet(modal, sheet, [&](QDialog* dlg) {
        gone = dlg->internalWinId();
        ASSERT_NE(gone, 0U);
        log.Clear();
        // Another window's end changes nothing.
        EXPECT_FALSE(DestroyedBySomeoneElse(gone + 1));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible());

        EXPECT_FALSE(DestroyedBySomeoneElse(gone)); // Qt still sees the notice
        QCoreApplication::processEvents();
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the sheet stayed open after its window was destroyed";
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    // Cancel: neither the page's kill-active nor its apply ran.
    EXPECT_TRUE(log.entries().isEmpty()) << log.entries().join(u' ').toStdString();
    // Qt's requests for the window that is gone fail; those errors are dropped, others not.
    EXPECT_TRUE(ErrorAbout(gone));
    EXPECT_FALSE(ErrorAbout(gone + 1));
}

// No driver of modal windows here: it would answer the box.
TEST(WindowGoneBox, AMessageBoxDestroyedFromOutsideEndsItsRun) {
    QWidget host;
    host.show();
    Activate(&host);
    bool seen = false;
    bool escaped = false;
    fw::SetMessageObserver({}); // a real box
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        seen = true;
        DestroyedBySomeoneElse(box->internalWinId());
        // Stands in for a person, should the box stay; it goes with the box.
        QTimer::singleShot(2000, box, [box, &escaped] {
            escaped = true;
            QTest::keyClick(box, Qt::Key_Escape);
        });
    });
    fw::MessageBox(QStringLiteral("text"));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(escaped) << "the box stayed after its window was destroyed";
}

} // namespace
