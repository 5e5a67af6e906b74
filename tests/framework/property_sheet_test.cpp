// The property sheet: its window, a page shown again, OK, Apply, the ways of cancelling and
// clicks on the page, with a host window that owns it (the ways of switching are in
// sheet_tab_bar_test.cpp).
#include "fixtures.h"

#include "framework/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <optional>

namespace fwtest {
namespace {

// Builds the expected log from plain literals. The parentheses of the call also keep the commas of
// the list from splitting the arguments of EXPECT_EQ.
QStringList Entries(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list << QString::fromLatin1(item);
    }
    return list;
}

// Two pages in one sheet, owned by an active host window. The members are destroyed in reverse
// order, so the sheet goes before the pages it points to, and the pages go before the log they
// write to.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.setWindowTitle(QStringLiteral("host"));
        host.resize(200, 100);
        host.show();
        // The host must be the active window before a sheet opens, as the sheet takes its owner
        // from there.
        Activate(&host);
        // The trailing blank belongs to the title and is expected back unchanged.
        sheet.SetTitle(QStringLiteral("Tessel Sheet "));
        // p0 gets no caption, so its tab shows the one from the template.
        p1.SetCaption(QStringLiteral("Second"));
        sheet.AddPage(&p0);
        sheet.AddPage(&p1);
    }

    static QTabBar* Tabs(QDialog* dlg) {
        return dlg->findChild<QTabBar*>(QStringLiteral("sheetTabs"));
    }
    // Finds a button by its controlId property and not by its text. The search goes through the
    // page's controls too, so the id must be one that no page button carries.
    static QPushButton* Button(QDialog* dlg, int id) {
        for (auto* b : dlg->findChildren<QPushButton*>()) {
            if (b->property("controlId").toInt() == id) {
                return b;
            }
        }
        ADD_FAILURE() << "no sheet button " << id;
        return nullptr;
    }
    // Gives null when the control is missing or is not a line edit.
    static QLineEdit* Edit(FakePage& page, int id) {
        return qobject_cast<QLineEdit*>(Control(page, id));
    }
    // Puts the focus into p0's decimal field, then forgets what happened so far.
    void FocusField() {
        Edit(p0, kDecimalHex)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Edit(p0, kDecimalHex));
        // Moving the focus may have logged events of its own; the lists compared later start from
        // here.
        log.Clear();
    }

    QWidget host;
    testsupport::ModalDriver modal;
    EventLog log;
    Recorder recorder;
    FakePage p0{QStringLiteral("p0"), log};
    FakePage p1{QStringLiteral("p1"), log};
    fw::PropertySheet sheet;
};

// Pages get their windows when they are first shown: p0 on opening, p1 not at all here. After
// closing, the windows are gone but the sheet still has both pages and can be run again.
TEST_F(SheetTest, OpensOwnedByTheActiveWindowWithTheFirstPageOnly) {
    const int result = RunSheet(modal, sheet, [&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Tessel Sheet "));
        EXPECT_EQ(dlg->parentWidget(), &host);
        EXPECT_TRUE(dlg->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);
        ASSERT_EQ(Tabs(dlg)->count(), 2);
        EXPECT_EQ(Tabs(dlg)->tabText(0), QStringLiteral("Fake ")); // from the template
        EXPECT_EQ(Tabs(dlg)->tabText(1), QStringLiteral("Second"));
        EXPECT_EQ(Button(dlg, fw::IDOK)->text(), QStringLiteral("OK"));
        EXPECT_TRUE(Button(dlg, fw::IDOK)->isDefault());
        EXPECT_EQ(Button(dlg, fw::IDCANCEL)->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(Button(dlg, fw::ID_APPLY_NOW)->text(), QStringLiteral("Apply"));
        EXPECT_FALSE(Button(dlg, fw::ID_APPLY_NOW)->isEnabled());
        EXPECT_TRUE(p0.HasWindow());
        EXPECT_FALSE(p1.HasWindow());
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(log.entries(), Entries({"p0:init", "p0:setActive"}));
        QTest::mouseClick(Button(dlg, fw::IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    EXPECT_EQ(sheet.window(), nullptr);
    EXPECT_FALSE(p0.HasWindow());
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(1), &p1);

    log.Clear();
    // The second run creates the window of p0 anew, so init is logged again. Comparing two entries
    // leaves out whatever closing the sheet adds.
    RunSheet(modal, sheet, [&](QDialog*) { EXPECT_TRUE(p0.HasWindow()); });
    EXPECT_EQ(log.entries().mid(0, 2), Entries({"p0:init", "p0:setActive"}));
}

TEST_F(SheetTest, SwitchingBackShowsTheExistingWindowWithoutInitialisingItAgain) {
    RunSheet(modal, sheet, [&](QDialog* dlg) {
        FocusField();
        QTest::mouseClick(Tabs(dlg), Qt::LeftButton, Qt::NoModifier,
                          Tabs(dlg)->tabRect(1).center());
        QTest::mouseClick(Tabs(dlg), Qt::LeftButton, Qt::NoModifier,
                          Tabs(dlg)->tabRect(0).center());
        // The second click on a tab logs p0:setActive without p0:init, which shows that the window
        // was kept.
        EXPECT_EQ(log.entries(), Entries({"p0:leave", "p0:killActive", "p1:init", "p1:setActive",
                                          "p1:killActive", "p0:setActive"}));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
    });
}

TEST_F(SheetTest, OkAsksTheCurrentPageThenAppliesTheShownPagesInOrderThenCloses) {
    const int result = RunSheet(modal, sheet, [&](QDialog* dlg) {
        // A page that refuses to be left stops OK before any apply, and the sheet stays open.
        p0.killResult = false;
        FocusField();
        QTest::mouseClick(Button(dlg, fw::IDOK), Qt::LeftButton);
        EXPECT_EQ(log.entries(), Entries({"p0:leave", "p0:killActive"}));
        ASSERT_TRUE(dlg->isVisible());

        p0.killResult = true;
        // Showing p1 gives it a window, so the next OK applies it as well.
        QTest::mouseClick(Tabs(dlg), Qt::LeftButton, Qt::NoModifier,
                          Tabs(dlg)->tabRect(1).center());
        log.Clear();
        QTest::mouseClick(Button(dlg, fw::IDOK), Qt::LeftButton);
        // OK asks p1 alone, as p0 was asked when the tab changed, but it applies both in page
        // order and not with the current page first.
        EXPECT_EQ(log.entries(), Entries({"p1:killActive", "p0:apply", "p1:apply"}));
    });
    EXPECT_EQ(result, fw::IDOK);
}

TEST_F(SheetTest, FalseOnApplyKeepsTheSheetOpenAndStopsTheApplies) {
    const int result = RunSheet(modal, sheet, [&](QDialog* dlg) {
        QTest::mouseClick(Tabs(dlg), Qt::LeftButton, Qt::NoModifier,
                          Tabs(dlg)->tabRect(1).center());
        p0.SetModified(true);
        p0.applyResult = false;
        log.Clear();
        QTest::mouseClick(Button(dlg, fw::IDOK), Qt::LeftButton);
        // p0 comes first and refuses, so there is no p1:apply although p1 was shown and agreed to
        // be left.
        EXPECT_EQ(log.entries(), Entries({"p1:killActive", "p0:apply"}));
        EXPECT_TRUE(dlg->isVisible());
        // The refusing page keeps its modified mark, and with it Apply stays enabled.
        EXPECT_TRUE(p0.IsModified());
        EXPECT_TRUE(Button(dlg, fw::ID_APPLY_NOW)->isEnabled());

        p0.applyResult = true;
        QTest::mouseClick(Button(dlg, fw::IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, fw::IDOK);
    // Cleared by the second OK, whose applies went through.
    EXPECT_FALSE(p0.IsModified());
}

TEST_F(SheetTest, ApplyIsEnabledByAModifiedPageAndDisabledAfterAnApply) {
    RunSheet(modal, sheet, [&](QDialog* dlg) {
        QPushButton* apply = Button(dlg, fw::ID_APPLY_NOW);
        EXPECT_FALSE(apply->isEnabled());
        // SetModified works on the open sheet at once, in both directions, with no event
        // processing between the call and the check.
        p0.SetModified(true);
        EXPECT_TRUE(apply->isEnabled());
        p0.SetModified(false);
        EXPECT_FALSE(apply->isEnabled());
        p0.SetModified(true);
        FocusField();

        QTest::mouseClick(apply, Qt::LeftButton);

        // p1 has no window, so it is not applied.
        EXPECT_EQ(log.entries(), Entries({"p0:leave", "p0:killActive", "p0:apply"}));
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_FALSE(p0.IsModified());
        EXPECT_TRUE(dlg->isVisible());

        // A refused apply leaves it enabled.
        p0.SetModified(true);
        p0.applyResult = false;
        // The page had to be marked modified again first, since the successful apply disabled the
        // button and a disabled button ignores clicks.
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_TRUE(apply->isEnabled());
        EXPECT_TRUE(p0.IsModified());
    });
}

TEST_F(SheetTest, EnterInAnEditPressesOkAndTheFieldKeepsTheFocus) {
    const int result = RunSheet(modal, sheet, [&](QDialog*) {
        FocusField();
        QTest::keyClicks(Edit(p0, kDecimalHex), QStringLiteral("5"));
        // Return reaches the default button without moving the focus, unlike a mouse click on OK.
        QTest::keyClick(Edit(p0, kDecimalHex), Qt::Key_Return);
    });
    EXPECT_EQ(result, fw::IDOK);
    // No leave handler: neither before OK nor while the window closed.
    EXPECT_EQ(log.entries(), Entries({"p0:killActive", "p0:apply"}));
    // readOnLeave is off and no leave was logged, so the typed digit got here by the page's own
    // handling of OK.
    EXPECT_EQ(p0.m_nDecimal, 5U);
}

TEST_F(SheetTest, EnterWithAnUnreadableFieldKeepsTheSheetOpenOnIt) {
    RunSheet(modal, sheet, [&](QDialog* dlg) {
        FocusField();
        // An empty field does not read as a number.
        Edit(p0, kDecimalHex)->clear();
        QTest::keyClick(Edit(p0, kDecimalHex), Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        // The read fails while the page is asked, so killActive is logged but no apply follows;
        // the user gets one message and the focus stays on the field.
        EXPECT_EQ(log.entries(), Entries({"p0:killActive"}));
        EXPECT_EQ(recorder.messages.size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), Edit(p0, kDecimalHex));
    });
}

enum class CancelWay { Button, Escape, CloseButton };

class SheetCancel : public SheetTest, public ::testing::WithParamInterface<CancelWay> {};

// The page is marked modified and would have something to apply, yet neither killActive nor apply
// may appear in the log.
TEST_P(SheetCancel, ClosesWithoutAskingOrApplying) {
    const CancelWay way = GetParam();
    const int result = RunSheet(modal, sheet, [&](QDialog* dlg) {
        p0.SetModified(true);
        FocusField();
        switch (way) {
        case CancelWay::Button:
            QTest::mouseClick(Button(dlg, fw::IDCANCEL), Qt::LeftButton);
            break;
        case CancelWay::Escape:
            // Sent to the field and not to the dialog, so the edit has to let Escape through.
            QTest::keyClick(Edit(p0, kDecimalHex), Qt::Key_Escape);
            break;
        case CancelWay::CloseButton:
            dlg->close();
            break;
        }
        // Checked inside the body, to show that the action itself closed the sheet and not the end
        // of the run.
        EXPECT_FALSE(dlg->isVisible());
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    // A click on Cancel takes the focus from the field first, as every click does.
    EXPECT_EQ(log.entries(), way == CancelWay::Button ? Entries({"p0:leave"}) : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Ways, SheetCancel,
                         ::testing::Values(CancelWay::Button, CancelWay::Escape,
                                           CancelWay::CloseButton),
                         [](const auto& p) {
                             switch (p.param) {
                             case CancelWay::Button:
                                 // Each return gives a const char*, so the lambda has one return
                                 // type even though the literals differ in length.
                                 return "CancelButton";
                             case CancelWay::Escape:
                                 return "Escape";
                             case CancelWay::CloseButton:
                                 return "CloseButton";
                             }
                             // Not reached by the three listed values; it gives the lambda a
                             // result on the path after the switch.
                             return "";
                         });

// A click on any control of the page takes the focus from the field first.
struct ClickCase {
    const char* name;
    int id;
    // The whole expected log entry, page name included.
    const char* handler;
};

class SheetClick : public SheetTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SheetClick, LeaveHandlerRunsBeforeTheClickHandler) {
    RunSheet(modal, sheet, [&](QDialog*) {
        FocusField();
        // Click picks a point that the control reacts to; the centre of a wide check box may lie
        // beside its label.
        Click(Control(p0, GetParam().id));
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("p0:leave"),
                                              QString::fromLatin1(GetParam().handler)}));
    });
}

// The radio button is 1011, the one of its group for which FakePage logs a click.
INSTANTIATE_TEST_SUITE_P(Controls, SheetClick,
                         ::testing::Values(ClickCase{"PushButton", kPush, "p0:click"},
                                           ClickCase{"CheckBox", kCheck, "p0:clickCheck"},
                                           ClickCase{"RadioButton", kBoxRadio + 1,
                                                     "p0:clickRadio"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SheetTest, FailedReadOnLeavingForAButtonDropsTheClick) {
    RunSheet(modal, sheet, [&](QDialog* dlg) {
        p0.readOnLeave = true;
        // setText passes the hex filter, so the field can hold an "x" that does not read as a
        // number.
        Edit(p0, kDecimalHex)->setText(QStringLiteral("x"));
        FocusField();
        QTest::mouseClick(Control(p0, kPush), Qt::LeftButton);
        // The leave handler ran and its read failed, so the click is dropped: there is no
        // p0:click, one message is recorded and the focus is back in the field.
        EXPECT_EQ(log.entries(), Entries({"p0:leave"}));
        EXPECT_EQ(recorder.messages.size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), Edit(p0, kDecimalHex));

        // The same for OK: the sheet neither asks the page nor closes.
        log.Clear();
        QTest::mouseClick(Button(dlg, fw::IDOK), Qt::LeftButton);
        EXPECT_EQ(log.entries(), Entries({"p0:leave"}));
        EXPECT_TRUE(dlg->isVisible());

        // Once the field reads, clicks act again.
        Edit(p0, kDecimalHex)->setText(QStringLiteral("3"));
        // The focus is still in the field after the refused clicks, so the next click causes a
        // leave again, and this time the read succeeds.
        log.Clear();
        QTest::mouseClick(Control(p0, kPush), Qt::LeftButton);
        EXPECT_EQ(log.entries(), Entries({"p0:leave", "p0:click"}));
    });
}

// A modal window opened by the leave handler of a click takes that click's release: the click
// does not act afterwards, while clicks inside the modal window do.
TEST_F(SheetTest, ModalWindowInALeaveHandlerDropsTheClickButNotItsOwnClicks) {
    RunSheet(modal, sheet, [&](QDialog* dlg) {
        // Writes to the same log as the pages, so its init shows up between their events.
        FakeDialog inner(log);
        int innerResult = 0;
        p0.onLeave = [&] {
            // Arranged before DoModal, which does not return until the inner dialog has closed.
            modal.Then([&](QWidget*) { Click(Control(inner, fw::IDOK)); });
            innerResult = inner.DoModal();
            // Takes away the observer of recorder, so from here to the end of the test messages
            // are no longer recorded but shown.
            fw::SetMessageObserver({}); // a real box this time
            fw::MessageBox(QStringLiteral("note"));
            EXPECT_EQ(modal.seen().size(), 1U);
        };
        FocusField();
        recorder.messages.clear();
        Click(Control(p0, kPush));
        EXPECT_EQ(innerResult, fw::IDOK); // the click on the inner OK acted
        // The outer click ended with the leave: p0:click is missing, while the result above shows
        // that the inner click got through.
        EXPECT_EQ(log.entries(), Entries({"p0:leave", "dialog:init"}));
        // The sheet must be active again before the second half can set the focus and click.
        EXPECT_TRUE(WaitActive(dlg));

        // Without this the next leave would open the modal windows once more.
        p0.onLeave = nullptr;
        FocusField();
        Click(Control(p0, kPush));
        EXPECT_EQ(log.entries(), Entries({"p0:leave", "p0:click"}));
    });
}

TEST_F(SheetTest, LeaveDoesNotRunWhenAPopupTakesTheFocus) {
    RunSheet(modal, sheet, [&](QDialog*) {
        FocusField();
        QLineEdit* edit = Edit(p0, kDecimalHex);
        QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
        // The events are sent by hand and the focus does not really move, so the same edit can
        // lose it twice. With the popup reason, as when a context menu opens, the user has not
        // left the field.
        QApplication::sendEvent(edit, &popupOut);
        EXPECT_TRUE(log.entries().isEmpty());
        QFocusEvent tabOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &tabOut);
        // One entry for two focus-out events: the one with the Tab reason counts as leaving.
        EXPECT_EQ(log.entries(), Entries({"p0:leave"}));
    });
}

} // namespace
} // namespace fwtest
