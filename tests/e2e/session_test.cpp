// A whole configuration session as a host runs it: this test loads the built module, which
// binds the built simulated controller through the library path, with the protocol's real
// waits. The sheets and message boxes are driven from timers as a person would.
#include "e2e_session.h"

#include "config/cfg_factory.h"
#include "config/cfg_image.h"
#include "plugin/qxgpibconf.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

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
    EXPECT_TRUE(driver_.messages().empty());
    EXPECT_FALSE(StoredImage().has_value()); // the new controller still has its factory image
}

TEST_F(Session, AnEditAndOkWriteTheImageAndTheNextSessionShowsIt) {
    Simulate();
    driver_.Then([&](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto* address = qobject_cast<QLineEdit*>(Control(sheet, 1002));
        ASSERT_NE(address, nullptr);
        address->setFocus();
        address->selectAll();
        QTest::keyClicks(address, "42");
        QTest::mouseClick(Button(sheet, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    CfgImage expected = FactoryImage();
    CfgRecord r;
    CfgDecode(expected, &r);
    r.logicalAddr = 42;
    CfgEncode(&r, expected);
    ASSERT_TRUE(StoredImage().has_value());
    EXPECT_EQ(*StoredImage(), expected);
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

TEST_F(Session, OldFirmwareShowsBothMessagesInOrderAndLeavesConfigurationModeAlone) {
    Simulate({{"firmware", "A.6"}});
    EXPECT_EQ(Configure(), -1);
    ASSERT_EQ(driver_.messages().size(), 2U);
    EXPECT_EQ(driver_.messages()[0].text,
              "This GPIB-VXI EEprom Revision (SW Ver A.6 HW Rev C) does not support hardware "
              "configuration\nMust have SW Ver A.7 or later, and HW Rev C or later");
    EXPECT_EQ(driver_.messages()[1].text, kCouldNotConfigure);
    for (const auto& m : driver_.messages()) {
        EXPECT_EQ(m.caption, "QLN");
    }
    const auto writes = Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), kLeave), 0);
    EXPECT_EQ(Count("viClose"), 2); // both sessions that were opened are closed
}

TEST_F(Session, AShortImageFailsTheOpenButConfigurationModeIsLeft) {
    Simulate({{"faults", {{"shortImage", 100}}}});
    EXPECT_EQ(Configure(), -1);
    ASSERT_EQ(driver_.messages().size(), 2U);
    EXPECT_EQ(driver_.messages()[0].text.rfind(
                  "Error reading configuration from GPIB-VXI instrument.  viRead returned 0x", 0),
              0U);
    EXPECT_NE(driver_.messages()[0].text.find(" with 100 of 256 bytes"), std::string::npos);
    EXPECT_EQ(driver_.messages()[1].text, kCouldNotConfigure);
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
    ASSERT_EQ(driver_.messages().size(), 2U);
    EXPECT_EQ(driver_.messages()[0].text,
              "Error opening VISA session to GPIB-VXI3::9::INSTR.  viOpen returned 0xbfff0011");
    EXPECT_EQ(driver_.messages()[1].text, kCouldNotConfigure);
}

TEST_F(Session, AnUnsupportedInterfaceTypeNeverLoadsVisa) {
    Simulate();
    EXPECT_EQ(Configure(0x0007, 5), -1);
    ASSERT_EQ(driver_.messages().size(), 1U);
    EXPECT_EQ(driver_.messages()[0].text, kCouldNotConfigure);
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
    ASSERT_EQ(driver_.messages().size(), 1U);
    EXPECT_EQ(driver_.messages()[0].text, kCouldNotConfigure);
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
    EXPECT_TRUE(driver_.messages().empty());
}

} // namespace
