// The sheet's tab bar: whatever moves it (a key on the focused bar with any modifiers, the
// sheet's keyboard shortcuts, the wheel, a click, a tab's mnemonic, an accessibility action)
// goes through the sheet's switch with the page's veto, and the bar always shows the sheet's
// current page.
#include "fixtures.h"
#include "support/case_name.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <string>

namespace fwtest {
namespace {

// What the page being left does.
enum class Veto { Accepts, Refuses, ReadFails };

const char* Name(Veto v) {
    switch (v) {
    case Veto::Accepts:
        return "Accepts";
    case Veto::Refuses:
        return "Refuses";
    case Veto::ReadFails:
        return "ReadFails";
    }
    return "";
}

// One way of switching: the page the sheet is on first, where the focus is (the decimal field
// of that page, or the tab bar), what is done, and the page it leads to when nothing refuses.
struct Case {
    int start = 1;
    bool fromField = false;
    int target = 1;
    std::function<void(QTabBar*)> act;
};

// Three pages, so that every way can go either way from the middle one.
class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 100);
        host.show();
        Activate(&host);
        sheet.SetTitle(QStringLiteral("Tabs"));
        pages[1].SetCaption(QStringLiteral("Second"));
        pages[2].SetCaption(QStringLiteral("&Third")); // Alt+T
        for (FakePage& page : pages) {
            sheet.AddPage(&page);
        }
    }

    QString PageName(int index) const { return QStringLiteral("p%1").arg(index); }

    // The leave handler, OnKillActive, then (with the window created on the first visit)
    // OnSetActive, as far as the veto lets them go.
    QStringList ExpectedSteps(const Case& c, Veto veto) const {
        QStringList steps;
        if (c.target == c.start) {
            return steps;
        }
        const QString from = PageName(c.start);
        const QString to = PageName(c.target);
        if (c.fromField) {
            steps << from + QStringLiteral(":leave");
            if (veto == Veto::ReadFails) {
                return steps;
            }
        }
        steps << from + QStringLiteral(":killActive");
        if (veto != Veto::Accepts) {
            return steps;
        }
        if (c.target != 0) { // the first page's window exists since the sheet opened
            steps << to + QStringLiteral(":init");
        }
        steps << to + QStringLiteral(":setActive");
        return steps;
    }

    void Run(const Case& c, Veto veto) {
        RunSheet(modal, sheet, [&](QDialog* dlg) {
            auto* tabs = dlg->findChild<QTabBar*>(QStringLiteral("sheetTabs"));
            auto* stack = dlg->findChild<QStackedWidget*>(QStringLiteral("sheetPages"));
            ASSERT_NE(tabs, nullptr);
            ASSERT_NE(stack, nullptr);
            if (c.start != 0) {
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                                  tabs->tabRect(c.start).center());
            }
            ASSERT_EQ(sheet.GetActiveIndex(), c.start);
            FakePage& left = pages[static_cast<std::size_t>(c.start)];
            auto* field = qobject_cast<QLineEdit*>(Control(left, kDecimalHex));
            ASSERT_NE(field, nullptr);
            left.killResult = veto != Veto::Refuses;
            left.readOnLeave = veto == Veto::ReadFails;
            if (veto == Veto::ReadFails) {
                field->setText(QStringLiteral("1x"));
            }
            QWidget* focus = c.fromField ? static_cast<QWidget*>(field) : tabs;
            focus->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), focus);
            log.Clear();
            recorder.messages.clear();

            c.act(tabs);

            const bool switched =
                veto == Veto::Accepts || (veto == Veto::ReadFails && !c.fromField);
            const int expected = switched ? c.target : c.start;
            EXPECT_EQ(sheet.GetActiveIndex(), expected);
            EXPECT_EQ(tabs->currentIndex(), sheet.GetActiveIndex());
            FakePage& shown = pages[static_cast<std::size_t>(sheet.GetActiveIndex())];
            EXPECT_EQ(stack->currentWidget(), shown.window());
            for (FakePage& page : pages) {
                EXPECT_EQ(page.HasWindow() && page.window()->isVisible(), &page == &shown);
            }
            EXPECT_EQ(log.entries(), ExpectedSteps(c, switched ? Veto::Accepts : veto));
            // A refused switch creates no window for the page it would have shown.
            const int target = c.target;
            EXPECT_EQ(pages[static_cast<std::size_t>(target)].HasWindow(),
                      target == 0 || target == c.start || switched);
            if (veto == Veto::ReadFails && c.fromField && c.target != c.start) {
                EXPECT_EQ(recorder.messages.size(), 1);
                EXPECT_EQ(QApplication::focusWidget(), field);
                EXPECT_EQ(field->selectedText(), QStringLiteral("1x"));
            }
        });
    }

    QWidget host;
    testsupport::ModalDriver modal;
    EventLog log;
    Recorder recorder;
    std::array<FakePage, 3> pages{FakePage{QStringLiteral("p0"), log},
                                  FakePage{QStringLiteral("p1"), log},
                                  FakePage{QStringLiteral("p2"), log}};
    fw::PropertySheet sheet;
};

// --- keys on the focused tab bar, every key with every modifier ---------------------------

struct Key {
    const char* name;
    Qt::Key key;
};

struct Modifiers {
    const char* name;
    Qt::KeyboardModifiers mods;
};

const Key kKeys[] = {
    {"Left", Qt::Key_Left},       {"Right", Qt::Key_Right},       {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},       {"Home", Qt::Key_Home},         {"End", Qt::Key_End},
    {"PageUp", Qt::Key_PageUp},   {"PageDown", Qt::Key_PageDown}, {"Tab", Qt::Key_Tab},
    {"Backtab", Qt::Key_Backtab},
};

constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

const Modifiers kModifiers[] = {
    {"Plain", Qt::NoModifier},
    {"Shift", Qt::ShiftModifier},
    {"Ctrl", Qt::ControlModifier},
    {"Alt", Qt::AltModifier},
    {"Meta", Qt::MetaModifier},
    {"Keypad", Qt::KeypadModifier},
    {"CtrlShift", kCtrlShift},
    {"CtrlAlt", Qt::ControlModifier | Qt::AltModifier},
    {"AltShift", Qt::AltModifier | Qt::ShiftModifier},
    {"KeypadShift", Qt::KeypadModifier | Qt::ShiftModifier},
    {"KeypadCtrl", Qt::KeypadModifier | Qt::ControlModifier},
    {"KeypadCtrlShift", Qt::KeypadModifier | kCtrlShift},
    {"All", kCtrlShift | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier},
};

// Where a key leads from the middle page: the bar moves on Left and Right whatever the
// modifiers; the sheet's shortcuts (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown, Ctrl+PageUp)
// match keypad keys as their main-keyboard twins; no other key switches.
int Step(Qt::Key key, Qt::KeyboardModifiers mods) {
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        return key == Qt::Key_Left ? -1 : 1;
    }
    const Qt::KeyboardModifiers m = mods & ~Qt::KeypadModifier;
    if (m == Qt::ControlModifier && (key == Qt::Key_Tab || key == Qt::Key_PageDown)) {
        return 1;
    }
    if (m == Qt::ControlModifier && key == Qt::Key_PageUp) {
        return -1;
    }
    if (m == kCtrlShift && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        return -1;
    }
    return 0;
}

using testsupport::PrintTo;

class TabBarKey : public TabBarTest,
                  public ::testing::WithParamInterface<std::tuple<Key, Modifiers, Veto>> {};

TEST_P(TabBarKey, SwitchesOnlyThroughTheSheetAndTheBarShowsTheCurrentPage) {
    const auto [key, mods, veto] = GetParam();
    Case c;
    c.target = 1 + Step(key.key, mods.mods);
    c.act = [key = key.key, mods = mods.mods](QTabBar* tabs) { QTest::keyClick(tabs, key, mods); };
    Run(c, veto);
}

INSTANTIATE_TEST_SUITE_P(Keys, TabBarKey,
                         ::testing::Combine(::testing::ValuesIn(kKeys),
                                            ::testing::ValuesIn(kModifiers),
                                            ::testing::Values(Veto::Accepts, Veto::Refuses)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    std::get<1>(p.param).name + Name(std::get<2>(p.param));
                         });

// --- the other ways, from the focused field -----------------------------------------------

void KeyOnFocus(Qt::Key key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

void Wheel(QTabBar* tabs, QPoint delta) {
    const QPointF at = tabs->rect().center();
    QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);
}

void ClickTab(QTabBar* tabs, int index) {
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
}

// The press action of the tab's accessible object, as a screen reader gives it.
void PressTab(QTabBar* tabs, int index) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
    ASSERT_NE(bar, nullptr);
    QAccessibleInterface* tab = bar->child(index);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(tab->actionInterface(), nullptr);
    ASSERT_TRUE(
        tab->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

struct Way {
    const char* name;
    Case c;
};

Case FromField(int start, int target, std::function<void(QTabBar*)> act) {
    return Case{start, true, target, std::move(act)};
}

const Way kWays[] = {
    {"ClickLeft", FromField(1, 0, [](QTabBar* t) { ClickTab(t, 0); })},
    {"ClickRight", FromField(1, 2, [](QTabBar* t) { ClickTab(t, 2); })},
    {"WheelUp", FromField(1, 0, [](QTabBar* t) { Wheel(t, QPoint(0, 120)); })},
    {"WheelDown", FromField(1, 2, [](QTabBar* t) { Wheel(t, QPoint(0, -120)); })},
    {"WheelSideways", FromField(1, 0, [](QTabBar* t) { Wheel(t, QPoint(120, 0)); })},
    {"WheelPastTheLast", FromField(2, 2, [](QTabBar* t) { Wheel(t, QPoint(0, -120)); })},
    {"AccessiblePressLeft", FromField(1, 0, [](QTabBar* t) { PressTab(t, 0); })},
    {"AccessiblePressRight", FromField(1, 2, [](QTabBar* t) { PressTab(t, 2); })},
    {"Mnemonic", FromField(1, 2, [](QTabBar*) { KeyOnFocus(Qt::Key_T, Qt::AltModifier); })},
    {"CtrlTab", FromField(1, 2, [](QTabBar*) { KeyOnFocus(Qt::Key_Tab, Qt::ControlModifier); })},
    {"CtrlTabWraps",
     FromField(2, 0, [](QTabBar*) { KeyOnFocus(Qt::Key_Tab, Qt::ControlModifier); })},
    {"CtrlShiftTab", FromField(1, 0, [](QTabBar*) { KeyOnFocus(Qt::Key_Tab, kCtrlShift); })},
    {"CtrlShiftBacktabWraps",
     FromField(0, 2, [](QTabBar*) { KeyOnFocus(Qt::Key_Backtab, kCtrlShift); })},
    {"CtrlPageDown",
     FromField(1, 2, [](QTabBar*) { KeyOnFocus(Qt::Key_PageDown, Qt::ControlModifier); })},
    {"CtrlPageUp",
     FromField(1, 0, [](QTabBar*) { KeyOnFocus(Qt::Key_PageUp, Qt::ControlModifier); })},
};

class TabBarWay : public TabBarTest, public ::testing::WithParamInterface<std::tuple<Way, Veto>> {};

TEST_P(TabBarWay, LeavesTheFieldThenAsksThePageThenSwitches) {
    const auto& [way, veto] = GetParam();
    Run(way.c, veto);
}

INSTANTIATE_TEST_SUITE_P(Ways, TabBarWay,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::Values(Veto::Accepts, Veto::Refuses,
                                                              Veto::ReadFails)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    Name(std::get<1>(p.param));
                         });

} // namespace
} // namespace fwtest
