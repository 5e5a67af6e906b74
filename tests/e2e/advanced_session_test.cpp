// Whole sessions through the Advanced sheet: the built module, the built simulated controller,
// the protocol's real waits. One change on each of the seven pages reaches the controller and
// nothing else does; "Restore ALL Settings " from an Advanced page, then OK on both sheets,
// leaves the controller with the factory image.
#include "e2e_session.h"

#include "config/cfg_accessors.h"
#include "config/cfg_image.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <map>
#include <ostream>
#include <string>

namespace {

class AdvancedSession : public E2eSession {
protected:
    static void ClickTab(QWidget* sheet, int index) {
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    // Types over the field's text and leaves it with Tab.
    static void Enter(QWidget* sheet, int id, const char* text) {
        auto* edit = qobject_cast<QLineEdit*>(Control(sheet, id));
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    static std::string Text(QWidget* sheet, int id) {
        auto* edit = qobject_cast<QLineEdit*>(Control(sheet, id));
        return edit != nullptr ? edit->text().toStdString() : std::string();
    }
    static void Click(QWidget* sheet, int id) {
        QWidget* w = Control(sheet, id);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }
    static bool Checked(QWidget* sheet, int id) {
        auto* b = qobject_cast<QAbstractButton*>(Control(sheet, id));
        return b != nullptr && b->isChecked();
    }
    // Chooses a level of the Miscellaneous page from its list.
    static void ChooseLevel(QWidget* sheet, int level) {
        auto* combo = qobject_cast<QComboBox*>(Control(sheet, 1098));
        ASSERT_NE(combo, nullptr);
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
        list->setCurrentIndex(combo->model()->index(level - 1, 0));
        QTest::keyClick(list, Qt::Key_Return);
    }

    // One change on each Advanced page, in tab order.
    static void ChangeEveryAdvancedPage(QWidget* advanced, const char* processes,
                                        const char* rmTimeout, const char* servantArea,
                                        int enableBox, int level, const char* address) {
        ClickTab(advanced, 0);
        Enter(advanced, 1002, processes); // "Max. no. of Processes:"
        ClickTab(advanced, 1);
        Enter(advanced, 1005, rmTimeout); // "Resource Manager Time Out:"
        ClickTab(advanced, 2);
        Enter(advanced, 1052, servantArea); // "Servant Area Value"
        ClickTab(advanced, 3);
        Click(advanced, enableBox);
        ClickTab(advanced, 4);
        ChooseLevel(advanced, level);
        Enter(advanced, 1029, address); // "Logical Addr."
    }
};

// Cancel after a change on every Advanced page drops them all; OK after one change on each,
// with one on each General page and Apply, writes exactly those fields; the next session shows
// every one of them.
TEST_F(AdvancedSession, OneChangeOnEveryPageReachesTheControllerAndNothingElse) {
    Simulate();
    driver_.Then([&](QWidget* sheet) {
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(sheet, 1028)), Qt::LeftButton);
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(sheet, 1028)), Qt::LeftButton);
        Enter(sheet, 1046, "9"); // "GPIB Primary Address:"
        ClickTab(sheet, 1);
        Enter(sheet, 1002, "42"); // "Logical Address:"
        QTest::mouseClick(Button(sheet, "Apply"), Qt::LeftButton);
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* advanced) {
        ChangeEveryAdvancedPage(advanced, "40", "500", "99", 1025, 5, "11");
        QTest::mouseClick(Button(advanced, "Cancel"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* advanced) {
        ChangeEveryAdvancedPage(advanced, "30", "77", "7", 1022, 2, "3c");
        QTest::mouseClick(Button(advanced, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());

    CfgImage expected = FactoryImage();
    CfgRecord r;
    CfgDecode(expected, &r);
    r.maxProcesses = 0x30;
    r.rmTimeout = 77;
    r.servantArea = 7;
    CfgSetSysfailMonitor(&r, 0);
    r.intHandlerLa[1] = 0x3C;
    r.gpibPrimaryAddr = 9;
    r.logicalAddr = 42;
    CfgEncode(&r, expected);
    ASSERT_TRUE(StoredImage().has_value());
    EXPECT_EQ(*StoredImage(), expected);

    std::map<std::string, std::string> shown;
    bool sysfailChecked = true;
    driver_.Then([&](QWidget* sheet) {
        shown["primary"] = Text(sheet, 1046);
        ClickTab(sheet, 1);
        shown["logical"] = Text(sheet, 1002);
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(sheet, 1028)), Qt::LeftButton);
        QTest::mouseClick(Button(sheet, "Cancel"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* advanced) {
        shown["processes"] = Text(advanced, 1002);
        ClickTab(advanced, 1);
        shown["rmTimeout"] = Text(advanced, 1005);
        ClickTab(advanced, 2);
        shown["servantArea"] = Text(advanced, 1052);
        ClickTab(advanced, 3);
        sysfailChecked = Checked(advanced, 1022);
        ClickTab(advanced, 4);
        ChooseLevel(advanced, 2);
        shown["level2"] = Text(advanced, 1029);
        QTest::mouseClick(Button(advanced, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    const std::map<std::string, std::string> want = {{"primary", "9"},     {"logical", "42"},
                                                     {"processes", "30"},  {"rmTimeout", "77"},
                                                     {"servantArea", "7"}, {"level2", "3c"}};
    EXPECT_EQ(shown, want);
    EXPECT_FALSE(sysfailChecked);
}

// A controller configured away from the factory values, "Restore ALL Settings " from an
// Advanced page, OK there, then OK on the General sheet from the page given: the controller
// holds the factory image.
struct RestoreCase {
    int advancedPage;
    int revertId;
    int generalPage;
};
void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << "advanced " << c.advancedPage << ", general " << c.generalPage;
}

class AdvancedRestore : public AdvancedSession,
                        public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(AdvancedRestore, OkOnBothSheetsLeavesTheFactoryImage) {
    const RestoreCase& c = GetParam();
    CfgImage configured = FactoryImage();
    CfgRecord r;
    CfgDecode(configured, &r);
    r.gpibAddrAssign = 0; // "Set" with address 0
    r.logicalAddr = 77;
    CfgSetSlot0Device(&r, 0);
    CfgSetSlaveA24(&r, 0);
    r.servantArea = 5;
    r.intHandlerLa[2] = 0x12;
    CfgEncode(&r, configured);
    Seed(configured);
    Simulate();

    driver_.Then([&](QWidget* sheet) {
        ClickTab(sheet, 1);
        ClickTab(sheet, c.generalPage);
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(sheet, 1028)), Qt::LeftButton);
        QTest::mouseClick(Button(sheet, "OK"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* advanced) {
        ClickTab(advanced, c.advancedPage);
        if (c.advancedPage == 4) {
            ChooseLevel(advanced, 3);
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(Control(advanced, c.revertId)),
                          Qt::LeftButton);
        if (c.advancedPage == 4) {
            Enter(advanced, 1029, Text(advanced, 1029).c_str());
        }
        QTest::mouseClick(Button(advanced, "OK"), Qt::LeftButton);
    });
    driver_.Then([&](QWidget* restore) {
        QTest::mouseClick(Button(restore, "OK"), Qt::LeftButton); // "Restore ALL Settings "
    });
    EXPECT_EQ(Configure(), 0);
    EXPECT_TRUE(driver_.done());
    ASSERT_TRUE(StoredImage().has_value());
    EXPECT_EQ(*StoredImage(), FactoryImage());
    EXPECT_EQ(CfgChecksum(*StoredImage()), 0x7B8938E0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, AdvancedRestore,
                         ::testing::Values(RestoreCase{4, 1008, 0}, RestoreCase{0, 1009, 1}));

} // namespace
