// What the user does to an edit, as the pages see it: the text-change event (the user's edits
// only), the typing limit for every way of inserting text, a longer text the page set itself,
// combo boxes without a choice, the check box the user cannot toggle and edits sized in digits.
#include "fixtures.h"

#include "framework/edit_width.h"
#include "framework/state_check_box.h"
#include "support/case_name.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <ostream>

namespace fwtest {
namespace {

using UserEdit = PageWindowTest;

// --- the text-change event ----------------------------------------------------------------

struct ChangeCase {
    const char* name;
    std::function<void(QLineEdit*, FakePage&)> act;
    int changes; // text-change handlers run by act
};
using testsupport::PrintTo;

class TextChange : public UserEdit, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(TextChange, RunsForTheUsersEditsOnly) {
    page.m_strHex = "1a";
    ASSERT_TRUE(page.UpdateData(false));
    FocusOn(kHex);
    Edit(kHex)->end(false);
    log.Clear();
    GetParam().act(Edit(kHex), page);
    EXPECT_EQ(log.entries().count(QStringLiteral("p:changeHex")), GetParam().changes)
        << log.entries().join(u' ').toStdString();
    EXPECT_FALSE(log.entries().contains(QStringLiteral("p:changeText")));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TextChange,
    ::testing::Values(
        ChangeCase{"TypeTwoDigits",
                   [](QLineEdit* e, FakePage&) { QTest::keyClicks(e, QStringLiteral("2b")); }, 2},
        ChangeCase{"Backspace",
                   [](QLineEdit* e, FakePage&) { QTest::keyClick(e, Qt::Key_Backspace); }, 1},
        ChangeCase{"PasteShortcut",
                   [](QLineEdit* e, FakePage&) {
                       QApplication::clipboard()->setText(QStringLiteral("ff"));
                       QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
                   },
                   1},
        ChangeCase{"Undo",
                   [](QLineEdit* e, FakePage&) {
                       QTest::keyClick(e, Qt::Key_3);
                       QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
                   },
                   2},
        ChangeCase{"RefusedKey", [](QLineEdit* e, FakePage&) { QTest::keyClick(e, Qt::Key_G); }, 0},
        ChangeCase{"CaretMoves", [](QLineEdit* e, FakePage&) { QTest::keyClick(e, Qt::Key_Left); },
                   0},
        ChangeCase{"ExchangeWrites",
                   [](QLineEdit*, FakePage& p) {
                       p.m_strHex = "77";
                       p.UpdateData(false);
                   },
                   0},
        ChangeCase{"CodeSetsText", [](QLineEdit* e, FakePage&) { e->setText(QStringLiteral("5")); },
                   0}),
    [](const auto& p) { return std::string(p.param.name); });

// A handler that reads and shows the page leaves the text and the caret where the user put them.
TEST_F(UserEdit, AHandlerThatReadsAndShowsKeepsTheCaret) {
    page.m_strHex = "abcd";
    ASSERT_TRUE(page.UpdateData(false));
    page.onChange = [this] {
        page.UpdateData(true);
        page.UpdateData(false);
    };
    FocusOn(kHex);
    Edit(kHex)->setCursorPosition(2);
    QTest::keyClicks(Edit(kHex), QStringLiteral("90"));
    EXPECT_EQ(Edit(kHex)->text(), QStringLiteral("ab90cd"));
    EXPECT_EQ(Edit(kHex)->cursorPosition(), 4);
    EXPECT_EQ(page.m_strHex, "ab90cd");
    EXPECT_EQ(log.entries().count(QStringLiteral("p:changeHex")), 2);
}

// --- the typing limit ---------------------------------------------------------------------

// Ways of putting text into the edit. The edit holds its text with the caret at the end, or
// all of it selected.
enum class Way { Type, PasteShortcut, PasteShiftInsert, ContextMenuPaste, Drop };

struct LimitCase {
    const char* name;
    Way way;
    const char* before;
    bool selectAll;
    const char* inserted;
    const char* after;
    bool beeps;
};

class TypingLimit : public UserEdit, public ::testing::WithParamInterface<LimitCase> {
protected:
    void Insert(QLineEdit* edit, Way way, const QString& text) {
        switch (way) {
        case Way::Type:
            QTest::keyClicks(edit, text);
            break;
        case Way::PasteShortcut:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::PasteShiftInsert:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Way::ContextMenuPaste:
            QApplication::clipboard()->setText(text);
            ContextMenuPaste(edit);
            break;
        case Way::Drop:
            DropOnto(edit, text);
            break;
        }
    }
    static void ContextMenuPaste(QLineEdit* edit) {
        const QPoint at = edit->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &event);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("&Paste"))) {
                paste = action;
            }
        }
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    }
    // Text dragged from another application and dropped on the middle of the edit.
    static void DropOnto(QLineEdit* edit, const QString& text) {
        QMimeData data;
        data.setText(text);
        const QPointF at = edit->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
    }
};

TEST_P(TypingLimit, HoldsForEveryWayOfInserting) {
    const LimitCase& c = GetParam();
    page.m_strText = c.before;
    ASSERT_TRUE(page.UpdateData(false)); // the exchange sets the limit of kTextLimit (6)
    FocusOn(kText);
    QLineEdit* edit = Edit(kText);
    if (c.selectAll) {
        edit->selectAll();
    } else {
        edit->end(false);
    }
    Insert(edit, c.way, QString::fromLatin1(c.inserted));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.after));
    EXPECT_EQ(recorder->beeps > 0, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TypingLimit,
    ::testing::Values(
        LimitCase{"TypeUpToTheLimit", Way::Type, "1234", false, "56", "123456", false},
        LimitCase{"TypeBeyond", Way::Type, "1234", false, "567", "123456", true},
        LimitCase{"TypeOverSelection", Way::Type, "123456", true, "9", "9", false},
        LimitCase{"PasteThatFits", Way::PasteShortcut, "12", false, "3456", "123456", false},
        LimitCase{"PasteTooLong", Way::PasteShortcut, "12", false, "34567", "12", true},
        LimitCase{"PasteOverSelection", Way::PasteShortcut, "123456", true, "abcdef", "abcdef",
                  false},
        LimitCase{"ShiftInsertTooLong", Way::PasteShiftInsert, "12", false, "34567", "12", true},
        LimitCase{"MenuPasteThatFits", Way::ContextMenuPaste, "12", false, "34", "1234", false},
        LimitCase{"MenuPasteTooLong", Way::ContextMenuPaste, "12", false, "34567", "12", true},
        LimitCase{"DropThatFits", Way::Drop, "12", false, "3", "123", false},
        LimitCase{"DropTooLong", Way::Drop, "12", false, "34567", "12", true},
        // A longer text that the page set: nothing more goes in, but it can be replaced.
        LimitCase{"TypeIntoLongText", Way::Type, "12345678", false, "9", "12345678", true},
        LimitCase{"PasteOverLongText", Way::PasteShortcut, "12345678", true, "ab", "ab", false}),
    [](const auto& p) { return std::string(p.param.name); });

// A middle click pastes the selection where the platform has one (the test on an X display
// sets TESSEL_EXPECT_SELECTION, so that the case cannot pass there unrun).
TEST_F(UserEdit, MiddleClickPasteKeepsToTheLimit) {
    if (!QApplication::clipboard()->supportsSelection()) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("TESSEL_EXPECT_SELECTION"))
            << "no selection on a platform that should have one";
        GTEST_SKIP() << "this platform has no selection to paste with the middle button";
    }
    page.m_strText = "12";
    ASSERT_TRUE(page.UpdateData(false));
    QApplication::clipboard()->setText(QStringLiteral("34567"), QClipboard::Selection);
    QTest::mouseClick(Edit(kText), Qt::MiddleButton);
    EXPECT_EQ(Edit(kText)->text(), QStringLiteral("12"));
    EXPECT_EQ(recorder->beeps, 1);
}

// A value longer than the limit, as the record may hold it: read as it stands while the user
// leaves it alone, refused once the user has made it something else that is still too long.
TEST_F(UserEdit, ALongTextThePageSetIsReadUntilTheUserChangesIt) {
    page.m_strText = "12345678";
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(Edit(kText)->text(), QStringLiteral("12345678"));
    page.m_strText.clear();
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.m_strText, "12345678");
    EXPECT_TRUE(recorder->messages.isEmpty());

    FocusOn(kText);
    Edit(kText)->end(false);
    QTest::keyClick(Edit(kText), Qt::Key_Backspace); // 7 characters, made by the user
    EXPECT_EQ(Edit(kText)->text(), QStringLiteral("1234567"));
    EXPECT_FALSE(page.UpdateData(true));
    EXPECT_EQ(page.m_strText, "12345678");
    EXPECT_EQ(recorder->messages, QStringList{QStringLiteral("Enter no more than 6 characters.")});

    ASSERT_TRUE(WaitActive(window));
    QTest::keyClick(Edit(kText), Qt::Key_Backspace); // the text was selected: now empty
    QTest::keyClicks(Edit(kText), QStringLiteral("abc"));
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.m_strText, "abc");
}

// --- combo boxes --------------------------------------------------------------------------

// The template's items would select the first one; a fresh window has no choice, so a read
// before any write gives -1.
TEST_F(UserEdit, AComboBoxStartsWithoutAChoice) {
    auto* combo = qobject_cast<QComboBox*>(Control(page, kCombo));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QString());
    // The user's choice, then a refresh that writes no choice again.
    ASSERT_TRUE(page.UpdateData(false));
    FocusOn(kCombo);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.m_nCombo, 0);
    page.m_nCombo = -1;
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QString());
}

// --- the check box the user cannot toggle -------------------------------------------------

struct StateCase {
    const char* name;
    std::function<void(fw::StateCheckBox&)> act;
};

class StateCheckBoxTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateCheckBoxTest, TheUserCannotToggleIt) {
    QWidget window;
    auto* box = new fw::StateCheckBox(&window);
    box->setText(QStringLiteral("DCI Inactive"));
    window.show();
    Activate(&window);
    for (bool state : {false, true}) {
        box->setChecked(state); // code sets it
        GetParam().act(*box);
        EXPECT_EQ(box->isChecked(), state);
    }
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(box->focusPolicy() & Qt::TabFocus);
}

INSTANTIATE_TEST_SUITE_P(
    Acts, StateCheckBoxTest,
    ::testing::Values(StateCase{"MouseOnIndicator", [](fw::StateCheckBox& b) { Click(&b); }},
                      StateCase{"MouseOnText",
                                [](fw::StateCheckBox& b) {
                                    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier,
                                                      QPoint(b.width() - 3, b.height() / 2));
                                }},
                      StateCase{"SpaceBar",
                                [](fw::StateCheckBox& b) {
                                    b.setFocus(Qt::OtherFocusReason);
                                    QTest::keyClick(&b, Qt::Key_Space);
                                }},
                      StateCase{"Click", [](fw::StateCheckBox& b) { b.click(); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StateCheckBox, ItsTextWrapsWhenItIsNarrow) {
    fw::StateCheckBox box;
    box.setText(QStringLiteral("A long caption of several words"));
    const int oneLine = box.heightForWidth(box.sizeHint().width());
    EXPECT_EQ(oneLine, box.sizeHint().height());
    EXPECT_GT(box.heightForWidth(box.minimumSizeHint().width()), oneLine);
    EXPECT_LT(box.minimumSizeHint().width(), box.sizeHint().width());
}

// --- edits sized in digits ----------------------------------------------------------------

TEST(EditWidth, AnEditIsAsWideAsItsDigits) {
    QLineEdit four;
    QLineEdit eight;
    fw::SetWidthInDigits(&four, 4);
    fw::SetWidthInDigits(&eight, 8);
    const QFontMetrics metrics(eight.font());
    EXPECT_GE(eight.width(), metrics.horizontalAdvance(QStringLiteral("ffffffff")));
    EXPECT_GE(eight.width(), metrics.horizontalAdvance(QStringLiteral("88888888")));
    EXPECT_LT(four.width(), eight.width());
    EXPECT_LT(eight.width(), QLineEdit().sizeHint().width()); // narrower than Qt's default
    EXPECT_EQ(eight.minimumWidth(), eight.maximumWidth());
}

// The template asks for the width with a property.
TEST_F(UserEdit, TheTemplatesWidthPropertySizesTheEdit) {
    QLineEdit sized;
    fw::SetWidthInDigits(&sized, 8);
    EXPECT_EQ(Edit(kHex)->width(), sized.width());
}

} // namespace
} // namespace fwtest
