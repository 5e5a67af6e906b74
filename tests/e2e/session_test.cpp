// A whole configuration session as a host runs it: this test loads the built module, which
// binds the built simulated controller through the library path, with the protocol's real
// waits. The sheets and message boxes are driven from timers as a person would.
#include "e2e_session.h"

#include "config/cfg_accessors.h"
#include "config/cfg_factory.h"
#include "config/cfg_image.h"
#include "plugin/qxgpibconf.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Session : public E2eSession {};

const std::string kLeave = "36";
const std::string kStx = "02";
const std::string kAnnounce = "39";

TEST_F(Session, CancelWritesNothingAndStillLeavesConfigurationMode) {
    Simulate();
    std::string caption;
    driver_.Then([&](QWidget* sheet) {
        caption = sheet->windowTitle().toStdString();
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    EXPECT_EQ(caption, "Tessel : General Configuration");
    const auto writes = Writes();
    ASSERT_GE(writes.size(), 5U);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kAnnounce), 0);
    EXPECT_EQ(writes[writes.size() - 2], kLeave);
    EXPECT_EQ(writes.back(), kStx);
    EXPECT_EQ(Count("viClose"), 2);
    EXPECT_TRUE(driver_.seen().empty());
    EXPECT_FALSE(StoredImage().has_value()); // the new controller still has its factory image
}

TEST_F(Session, AnEditAndOkWriteTheImageAndTheNextSessionShowsIt) {
    Simulate();
    driver_.Then([&](QWidget* sheet) {
        ASSERT_NE(TypeLogicalAddress(sheet, "42"), nullptr);
        QTest::mouseClick(Button(sheet, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    ASSERT_TRUE(StoredImage().has_value());
    EXPECT_EQ(*StoredImage(), FactoryImageWithLogicalAddress(42));
    const auto writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kAnnounce), 1);
    EXPECT_EQ(writes.back(), kStx);

    // The next session reads the stored configuration back.
    std::string shown;
    driver_.Then([&](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        shown = qobject_cast<QLineEdit*>(Control(sheet, 1002))->text().toStdString();
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_EQ(shown, "42");
}

// The controller cannot store while a folder stands where its image file goes: Apply shows the
// write error and keeps the sheet open with the edit; once the folder is gone Apply stores it.
TEST_F(Session, AFailedStoreShowsTheWriteErrorKeepsTheEditAndALaterApplyStoresIt) {
    Simulate();
    const fs::path imageFile = dir_ / "state" / "gpib-vxi0-7.img";
    fs::create_directories(imageFile);
    std::string afterFailure;
    bool applyEnabled = false;
    std::size_t messagesAfterFailure = 0;
    driver_.Then([&](QWidget* sheet) {
        QLineEdit* address = TypeLogicalAddress(sheet, "42");
        ASSERT_NE(address, nullptr);
        // Leaving the field stores it and enables Apply.
        QTest::keyClick(address, Qt::Key_Tab);
        QTest::mouseClick(Button(sheet, "Apply"), Qt::LeftButton);
        messagesAfterFailure = driver_.seen().size();
        afterFailure = address->text().toStdString();
        applyEnabled = Button(sheet, "Apply")->isEnabled();
        fs::remove(imageFile);
        QTest::mouseClick(Button(sheet, "Apply"), Qt::LeftButton);
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    EXPECT_EQ(messagesAfterFailure, 1U);
    ASSERT_EQ(driver_.seen().size(), 1U);
    EXPECT_EQ(driver_.seen()[0].text,
              "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff003e");
    EXPECT_EQ(afterFailure, "42");
    EXPECT_TRUE(applyEnabled);
    ASSERT_TRUE(StoredImage().has_value());
    EXPECT_EQ(*StoredImage(), FactoryImageWithLogicalAddress(42));
    const auto writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kAnnounce), 2);
    EXPECT_EQ(writes.back(), kStx);
}

TEST_F(Session, OldFirmwareShowsBothMessagesInOrderAndLeavesConfigurationModeAlone) {
    Simulate({{"firmware", "A.6"}});
    EXPECT_EQ(Configure(), -1);
    ASSERT_EQ(driver_.seen().size(), 2U);
    EXPECT_EQ(driver_.seen()[0].text,
              "This GPIB-VXI EEprom Revision (SW Ver A.6 HW Rev C) does not support hardware "
              "configuration\nMust have SW Ver A.7 or later, and HW Rev C or later");
    EXPECT_EQ(driver_.seen()[1].text, kCouldNotConfigure);
    for (const auto& m : driver_.seen()) {
        EXPECT_EQ(m.title, "QLN");
    }
    const auto writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kLeave), 0);
    EXPECT_EQ(Count("viClose"), 2); // both sessions that were opened are closed
}

TEST_F(Session, AShortImageFailsTheOpenButConfigurationModeIsLeft) {
    Simulate({{"faults", {{"shortImage", 100}}}});
    EXPECT_EQ(Configure(), -1);
    ASSERT_EQ(driver_.seen().size(), 2U);
    EXPECT_TRUE(driver_.seen()[0].text.startsWith(
        "Error reading configuration from GPIB-VXI instrument.  viRead returned 0x"));
    EXPECT_TRUE(driver_.seen()[0].text.contains(" with 100 of 256 bytes"));
    EXPECT_EQ(driver_.seen()[1].text, kCouldNotConfigure);
    const auto writes = Writes();
    ASSERT_GE(writes.size(), 2U);
    EXPECT_EQ(writes[writes.size() - 2], kLeave);
    EXPECT_EQ(writes.back(), kStx);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kAnnounce), 0);
}

TEST_F(Session, AnUnknownResourceShowsTheOpenMessage) {
    Simulate();
    const std::string name = "GPIB-VXI3::9::INSTR";
    EXPECT_EQ(Configure(reinterpret_cast<std::uintptr_t>(name.c_str()), 7), -1);
    ASSERT_EQ(driver_.seen().size(), 2U);
    EXPECT_EQ(driver_.seen()[0].text,
              "Error opening VISA session to GPIB-VXI3::9::INSTR.  viOpen returned 0xbfff0011");
    EXPECT_EQ(driver_.seen()[1].text, kCouldNotConfigure);
}

TEST_F(Session, AnUnsupportedInterfaceTypeNeverLoadsVisa) {
    Simulate();
    EXPECT_EQ(Configure(0x0007, 5), -1);
    ASSERT_EQ(driver_.seen().size(), 1U);
    EXPECT_EQ(driver_.seen()[0].text, kCouldNotConfigure);
    EXPECT_TRUE(Transcript().empty());
}

TEST_F(Session, ASecondCallWhileASessionRunsIsRefusedAndTouchesNothing) {
    Simulate();
    std::int32_t nested = 0;
    driver_.Then([&](QWidget* sheet) {
        nested = Configure();
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_EQ(nested, -1);
    ASSERT_EQ(driver_.seen().size(), 1U);
    EXPECT_EQ(driver_.seen()[0].text, kCouldNotConfigure);
    // The running session still ended normally.
    const auto writes = Writes();
    EXPECT_EQ(writes.back(), kStx);
    EXPECT_EQ(Count("viOpenDefaultRM"), 1);
}

TEST_F(Session, TheAdvancedSheetClosedWithOkAfterNoChangeLeavesApplyDisabled) {
    Simulate();
    std::string advancedCaption;
    bool applyEnabled = true;
    driver_.Then([&](QWidget* sheet) {
        // Runs the Advanced sheet modally; the next step closes it.
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(sheet, 1028)), Qt::LeftButton);
        applyEnabled = Button(sheet, "Apply")->isEnabled();
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* advanced) {
        advancedCaption = advanced->windowTitle().toStdString();
        QTest::mouseClick(Button(advanced, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    EXPECT_EQ(advancedCaption, "Tessel : Advanced Configuration");
    EXPECT_FALSE(applyEnabled);
    const auto writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kAnnounce), 0);
}

// One field on each of the first two Advanced pages, OK, then Apply on the General sheet: the
// stored image differs from the factory image in exactly those fields.
TEST_F(Session, AdvancedEditsOnTwoPagesReachTheControllerByApply) {
    Simulate();
    bool applyEnabled = false;
    driver_.Then([&](QWidget* sheet) {
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(sheet, 1028)), Qt::LeftButton);
        applyEnabled = Button(sheet, "Apply")->isEnabled();
        QTest::mouseClick(Button(sheet, "Apply"), Qt::LeftButton);
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* advanced) {
        const auto type = [&](int id, const char* text) {
            auto* edit = qobject_cast<QLineEdit*>(Control(advanced, id));
            ASSERT_NE(edit, nullptr);
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        type(1002, "40"); // pSOS: "Max. no. of Processes:"
        auto* tabs = advanced->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        type(1005, "300"); // Code Instrument: "Resource Manager Time Out:"
        QTest::mouseClick(Button(advanced, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    EXPECT_TRUE(applyEnabled);
    CfgImage expected = FactoryImage();
    CfgRecord r;
    CfgDecode(expected, &r);
    r.maxProcesses = 0x40;
    r.rmTimeout = 300;
    CfgEncode(&r, expected);
    ASSERT_TRUE(StoredImage().has_value());
    EXPECT_EQ(*StoredImage(), expected);
    EXPECT_TRUE(driver_.seen().empty());
}

} // namespace

// The host passes no window: its window that was active when it called owns the sheet and the
// warning the GPIB page shows while it is set up, and is active again when the call returns.
TEST_F(Session, TheHostsActiveWindowOwnsTheSheetAndTheOpeningWarning) {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0), CFG_OK); // multiple primary: the page warns
    CfgImage image{};
    CfgEncode(&r, image);
    Seed(image);
    Simulate();

    QWidget host;
    host.setWindowTitle(QStringLiteral("host"));
    host.resize(320, 240);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    QPointer<QWidget> sheetOwner;
    const QWindow* sheetTransientParent = nullptr;
    driver_.Then([&](QWidget* sheet) {
        sheetOwner = sheet->parentWidget();
        sheetTransientParent = sheet->windowHandle()->transientParent();
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);

    ASSERT_EQ(driver_.seen().size(), 1U);
    EXPECT_EQ(driver_.seen()[0].text, "Warning: VISA does not support Multiple Primary Addressing");
    EXPECT_EQ(driver_.seen()[0].parent, &host);
    EXPECT_EQ(sheetOwner, &host);
    EXPECT_EQ(sheetTransientParent, host.windowHandle());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    EXPECT_EQ(QApplication::activeWindow(), &host);
}
