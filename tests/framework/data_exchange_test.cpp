// Data exchange on a page window: reads and writes of every control kind, failed reads, the
// length limit, the digits-only style, and the rule that no handler runs during an exchange.
#include "fixtures.h"

#include "controls/hex_edit.h"
#include "framework/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <limits>
#include <optional>

namespace fwtest {
namespace {

using PageTest = PageWindowTest;

// One text typed into the unsigned field. The value is compared only when ok is true; a failed
// read is checked against the old member instead.
struct DecimalCase {
    const char* text;
    bool ok;
    std::uint32_t value;
};

class DecimalRead : public PageTest, public ::testing::WithParamInterface<DecimalCase> {};

// Shows that an exchange stops at the first field it cannot read. With "12a" the signed field,
// bound earlier, is already stored as -3, while m_nDecimal stays 7 and m_nLast stays 9 although
// its control shows 55. A caller therefore cannot take a failed read to have left all members
// unchanged.
TEST_P(DecimalRead, ReadsANumberOrKeepsTheUserOnTheField) {
    const DecimalCase c = GetParam();
    // These differ from the texts set below, so a member that still holds its old number proves
    // that its control was not read into it.
    page.m_nSigned = 1;
    page.m_nDecimal = 7;
    page.m_nLast = 9;
    ASSERT_TRUE(page.UpdateData(false));
    Edit(kSigned)->setText(QStringLiteral("-3"));       // bound before the field
    Edit(kDecimalPlain)->setText(QStringLiteral("55")); // bound after it
    Edit(kDecimalHex)->setText(QString::fromLatin1(c.text));
    // The focus starts on another field. Finding it on the number field afterwards proves that the
    // failed read moved it, and finding it still here proves that a good read did not.
    FocusOn(kText);

    const bool ok = page.UpdateData(true);

    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(page.m_nSigned, -3);
    if (c.ok) {
        EXPECT_EQ(page.m_nDecimal, c.value);
        EXPECT_EQ(page.m_nLast, 55U);
        EXPECT_TRUE(recorder->messages.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), Edit(kText));
    } else {
        EXPECT_EQ(page.m_nDecimal, 7U);
        EXPECT_EQ(page.m_nLast, 9U);
        EXPECT_EQ(recorder->messages,
                  QStringList{QStringLiteral("Please enter an unsigned number.")});
        EXPECT_EQ(QApplication::focusWidget(), Edit(kDecimalHex));
        EXPECT_EQ(Edit(kDecimalHex)->selectedText(), QString::fromLatin1(c.text));
    }
}

// Blanks around a number are accepted, but blanks alone are not. 4294967295 is the largest 32-bit
// value, and one more must fail rather than wrap to 0. Both signs are refused, even the harmless
// plus.
INSTANTIATE_TEST_SUITE_P(Texts, DecimalRead,
                         ::testing::Values(DecimalCase{"0", true, 0}, DecimalCase{" 42 ", true, 42},
                                           DecimalCase{"4294967295", true, 4294967295U},
                                           DecimalCase{"", false, 0}, DecimalCase{"   ", false, 0},
                                           DecimalCase{"12a", false, 0},
                                           DecimalCase{"-5", false, 0}, DecimalCase{"+5", false, 0},
                                           DecimalCase{"4294967296", false, 0}));

struct SignedCase {
    const char* text;
    bool ok;
    std::int32_t value;
};

class SignedRead : public PageTest, public ::testing::WithParamInterface<SignedCase> {};

// A refused text leaves the member at 5, a value that none of the cases yields, and shows exactly
// one message.
TEST_P(SignedRead, ReadsASignedNumber) {
    const SignedCase c = GetParam();
    page.m_nSigned = 5;
    ASSERT_TRUE(page.UpdateData(false));
    Edit(kSigned)->setText(QString::fromLatin1(c.text));

    EXPECT_EQ(page.UpdateData(true), c.ok);
    EXPECT_EQ(page.m_nSigned, c.ok ? c.value : 5);
    EXPECT_EQ(recorder->messages.size(), c.ok ? 0 : 1);
    if (!c.ok) {
        EXPECT_EQ(recorder->messages.front(), QStringLiteral("Please enter an integer."));
    }
}

// Both ends of the 32-bit range are read, and 2147483648, one above the top, fails. Unlike the
// unsigned read, a single plus sign is accepted here.
INSTANTIATE_TEST_SUITE_P(
    Texts, SignedRead,
    ::testing::Values(SignedCase{"-7", true, -7}, SignedCase{"+3", true, 3},
                      SignedCase{"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
                      SignedCase{"2147483647", true, std::numeric_limits<std::int32_t>::max()},
                      SignedCase{"2147483648", false, 0}, SignedCase{"--1", false, 0},
                      SignedCase{"", false, 0}, SignedCase{"1 2", false, 0}));

// The unsigned maximum is the telling value: formatted through a signed 32-bit integer it would
// appear as -1.
TEST_F(PageTest, WritesNumbersInDecimalWithTheirSign) {
    page.m_nSigned = -10;
    page.m_nDecimal = 4294967295U;
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(Edit(kSigned)->text(), QStringLiteral("-10"));
    EXPECT_EQ(Edit(kDecimalHex)->text(), QStringLiteral("4294967295"));
}

// A longer text the user made (a text the page set is read as it stands, see user_edit_test).
TEST_F(PageTest, TextLongerThanItsLimitIsShownWholeAndItsReadFails) {
    // Seven characters against a limit of six: the write must not cut the text.
    page.m_strText = "1234567";
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(Edit(kText)->text(), QStringLiteral("1234567"));
    // Setting a text from code clears a line edit's modified flag, so it is set by hand to make
    // this text count as the user's.
    Edit(kText)->setModified(true);

    // Differs from the shown text, so that the check below can tell a kept member from one
    // overwritten by the failed read.
    page.m_strText = "old";
    EXPECT_FALSE(page.UpdateData(true));
    EXPECT_EQ(page.m_strText, "old");
    EXPECT_EQ(recorder->messages, QStringList{QStringLiteral("Enter no more than 6 characters.")});
    EXPECT_EQ(QApplication::focusWidget(), Edit(kText));
    EXPECT_EQ(Edit(kText)->selectedText(), QStringLiteral("1234567"));
}

TEST_F(PageTest, TypingStopsAtTheLimit) {
    ASSERT_TRUE(page.UpdateData(false)); // the exchange sets the limit
    FocusOn(kText);
    QTest::keyClicks(Edit(kText), QStringLiteral("12345678"));
    EXPECT_EQ(Edit(kText)->text(), QStringLiteral("123456"));
    // Eight keys were sent and six fit; the 7 and the 8 are refused with one beep each.
    EXPECT_EQ(recorder->beeps, 2);

    // The limit applies to the length after the edit. With everything selected, the 9 replaces six
    // characters and leaves one, so a full field still takes the key and the beep count stays at
    // 2.
    Edit(kText)->selectAll();
    QTest::keyClicks(Edit(kText), QStringLiteral("9"));
    EXPECT_EQ(Edit(kText)->text(), QStringLiteral("9"));
    EXPECT_EQ(recorder->beeps, 2);

    Edit(kText)->setText(QStringLiteral("123456"));
    EXPECT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.m_strText, "123456");
}

struct DigitsCase {
    int id;
    const char* what;
};

class DigitsOnly : public PageTest, public ::testing::WithParamInterface<DigitsCase> {};

// Of the six keys, a, x, the blank and F are refused, which gives four beeps and leaves "72". F is
// a hexadecimal digit, yet the hex edit refuses it too under this style. Backspace is no digit
// either but must get through, or the user could not correct the field.
TEST_P(DigitsOnly, RefusesEveryTypedCharacterButDigits) {
    QLineEdit* edit = Edit(GetParam().id);
    edit->clear();
    FocusOn(GetParam().id);
    QTest::keyClicks(edit, QStringLiteral("a7x F2"));
    EXPECT_EQ(edit->text(), QStringLiteral("72"));
    EXPECT_EQ(recorder->beeps, 4); // one beep per refused key, also in a hex edit
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

INSTANTIATE_TEST_SUITE_P(Edits, DigitsOnly,
                         ::testing::Values(DigitsCase{kDecimalHex, "hex edit"},
                                           DigitsCase{kDecimalPlain, "plain edit"}),
                         [](const auto& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // descriptions with their blanks cannot serve as names.
                             return p.param.id == kDecimalHex ? "HexEdit" : "PlainEdit";
                         });

// Radio groups of both kinds and the combo box, each able to show no selection.
struct SelectionCase {
    const char* name;
    int firstId;
    int count;
    // A pointer to the bound member lets the same test bodies run against each selection control.
    int FakePage::*member;
};

// Writes and reads go through the page's exchange, while the shown state is taken from the
// widgets, so an error made alike in both directions of the exchange cannot hide itself.
class Selection : public PageTest, public ::testing::WithParamInterface<SelectionCase> {
protected:
    // The index the controls show, -1 for none, read from the widgets themselves.
    int Shown() {
        const SelectionCase c = GetParam();
        if (auto* combo = qobject_cast<QComboBox*>(Control(page, c.firstId))) {
            return combo->currentIndex();
        }
        int shown = -1;
        // The buttons of a group have consecutive identifiers from firstId. The scan goes on after
        // a hit so that a second checked button is reported.
        for (int i = 0; i < c.count; ++i) {
            if (qobject_cast<QAbstractButton*>(Control(page, c.firstId + i))->isChecked()) {
                EXPECT_EQ(shown, -1) << "two buttons checked";
                shown = i;
            }
        }
        return shown;
    }
    void Write(int value) {
        page.*(GetParam().member) = value;
        ASSERT_TRUE(page.UpdateData(false));
    }
    int Read() {
        // 99 is outside the range of each control, so a read that leaves the member untouched does
        // not pass for a correct one.
        page.*(GetParam().member) = 99;
        EXPECT_TRUE(page.UpdateData(true));
        return page.*(GetParam().member);
    }
};

TEST_P(Selection, ShowsAndReadsNoSelection) {
    const SelectionCase c = GetParam();
    // With three entries the writes are -1, 1, -1, 2, 3, 0, -1 and the controls must show -1, 1,
    // -1, 2, -1, 0, -1. The index 3 is one past the end and clears the selection. Going back from
    // 1 to -1 matters because Qt does not let the checked button of an exclusive group simply be
    // unchecked.
    for (int value : {-1, 1, -1, c.count - 1, c.count, 0, -1}) {
        Write(value);
        const int expected = value >= 0 && value < c.count ? value : -1;
        EXPECT_EQ(Shown(), expected) << "after writing " << value;
        EXPECT_EQ(Read(), expected) << "after writing " << value;
    }
}

TEST_P(Selection, ReadsTheUsersChoice) {
    const SelectionCase c = GetParam();
    Write(-1);
    // A combo box is one control, so its own identifier is used and the End key picks the last
    // entry. For radio buttons the last one is clicked: a group of two has it at firstId + 1.
    QWidget* last = Control(
        page, c.firstId + (qobject_cast<QComboBox*>(Control(page, c.firstId)) ? 0 : c.count - 1));
    if (auto* combo = qobject_cast<QComboBox*>(last)) {
        FocusOn(c.firstId);
        QTest::keyClick(combo, Qt::Key_End);
    } else {
        Click(last);
    }
    EXPECT_EQ(Read(), c.count - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Selection,
    ::testing::Values(SelectionCase{"GroupBoxRadio", kBoxRadio, 3, &FakePage::m_nBoxRadio},
                      SelectionCase{"ButtonGroupRadio", kGroupRadio, 2, &FakePage::m_nGroupRadio},
                      SelectionCase{"Combo", kCombo, 3, &FakePage::m_nCombo}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PageTest, CheckBoxExchangesZeroOrOne) {
    auto* box = qobject_cast<QAbstractButton*>(Control(page, kCheck));
    // Any nonzero value checks the box, but reading gives back 1, so 5 does not survive the round
    // trip. The 42 set before each read shows that the member was really stored.
    for (int value : {1, 0, 5}) {
        page.m_bCheck = value;
        ASSERT_TRUE(page.UpdateData(false));
        EXPECT_EQ(box->isChecked(), value != 0);
        page.m_bCheck = 42;
        ASSERT_TRUE(page.UpdateData(true));
        EXPECT_EQ(page.m_bCheck, value != 0 ? 1 : 0);
    }
}

// The same actions run during a write, during a read, and then outside an exchange. The last run
// is the control: without it, an empty log could merely mean that the actions trigger nothing.
TEST_F(PageTest, NoHandlerRunsDuringAnExchange) {
    auto* push = qobject_cast<QAbstractButton*>(Control(page, kPush));
    auto* check = qobject_cast<QAbstractButton*>(Control(page, kCheck));
    auto* combo = qobject_cast<QComboBox*>(Control(page, kCombo));
    // What would run every handler of the page: a click, a check, a user selection in the
    // combo and the focus leaving the edit.
    const auto provoke = [&] {
        push->click();
        check->click();
        // Moving the focus away from the number field is what causes the first leave entry; the
        // key press after it causes the select entry.
        combo->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(combo, Qt::Key_Down);
        // The focus has to enter this field again before it can leave it a second time.
        Edit(kDecimalHex)->setFocus(Qt::OtherFocusReason);
        Edit(kText)->setFocus(Qt::TabFocusReason);
    };
    FocusOn(kDecimalHex);
    page.duringExchange = provoke;
    ASSERT_TRUE(page.UpdateData(false));
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_TRUE(log.entries().isEmpty()) << log.entries().join(u' ').toStdString();

    page.duringExchange = nullptr;
    FocusOn(kDecimalHex);
    // Drops whatever moving the focus back has logged, so that only the entries of the next call
    // are compared.
    log.Clear();
    provoke();
    EXPECT_EQ(log.entries(), (QStringList{QStringLiteral("p:click"), QStringLiteral("p:clickCheck"),
                                          QStringLiteral("p:leave"), QStringLiteral("p:select"),
                                          QStringLiteral("p:leave")}));
}

TEST_F(PageTest, FailedReadShowsTheMessageBoxAndReturnsToTheField) {
    recorder.reset(); // the real message box this time
    fw::SetApplicationName(QStringLiteral("QLN"));
    ASSERT_TRUE(page.UpdateData(false));
    Edit(kDecimalHex)->setText(QStringLiteral("x1"));
    FocusOn(kDecimalHex);
    SeenBox seen;
    // Must be arranged before the read: the message box runs its own event loop, and UpdateData
    // does not return until the box is closed.
    CloseNextMessageBox(seen);

    EXPECT_FALSE(page.UpdateData(true));

    EXPECT_TRUE(seen.seen);
    EXPECT_TRUE(seen.wasActive);
    EXPECT_EQ(seen.title, QStringLiteral("QLN"));
    EXPECT_EQ(seen.text, QStringLiteral("Please enter an unsigned number."));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, static_cast<int>(QMessageBox::Ok));
    EXPECT_EQ(seen.parent, window);
    // The box took the focus from the edit and gave it back: no leave handler ran.
    EXPECT_TRUE(log.entries().isEmpty()) << log.entries().join(u' ').toStdString();
    // The window system gives activation back asynchronously, and there is no focus widget to
    // check while no window is active.
    ASSERT_TRUE(WaitActive(window));
    EXPECT_EQ(QApplication::focusWidget(), Edit(kDecimalHex));
    EXPECT_EQ(Edit(kDecimalHex)->selectedText(), QStringLiteral("x1"));

    // The handler was only held back while the message was up; an ordinary move out of the field
    // runs it again.
    Edit(kText)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(log.entries(), QStringList{QStringLiteral("p:leave")});
}

// An unknown identifier gives null, and so does a known one once the window is destroyed, so
// callers must not count on a control outliving its window.
TEST_F(PageTest, GetDlgItemFindsControlsByIdentifier) {
    EXPECT_NE(qobject_cast<CCfgHexEdit*>(page.GetDlgItem(kDecimalHex)), nullptr);
    EXPECT_EQ(page.GetDlgItem(kDecimalHex)->objectName(), QStringLiteral("decimalHex"));
    EXPECT_EQ(page.GetDlgItem(kCombo)->objectName(), QStringLiteral("combo"));
    EXPECT_EQ(page.GetDlgItem(4242), nullptr);
    page.EnableItem(kPush, false);
    EXPECT_FALSE(page.GetDlgItem(kPush)->isEnabled());
    page.DestroyWindow();
    EXPECT_EQ(page.GetDlgItem(kDecimalHex), nullptr);
}

} // namespace
} // namespace fwtest
