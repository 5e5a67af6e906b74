// CCfgHexEdit: typed characters other than hex digits beep and are dropped; control keys,
// shortcuts and pasted text pass.
#include "fixtures.h"

#include "controls/hex_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace fwtest {
namespace {

// One key press with its expected outcome. Key code and text are separate fields because the event
// carries both, and they need not agree.
struct KeyCase {
    const char* name;
    Qt::Key key;
    // UTF-16 ending in a zero, as QString::fromUtf16 expects when no length is given; u"" stands
    // for a key that produces no text.
    const char16_t* text;
    Qt::KeyboardModifiers modifiers;
    bool beeps;
    const char16_t* after; // the text after the key, from "1a" with the caret at the end
};

class HexEditTest : public ::testing::Test {
protected:
    // setText leaves the caret at the end with nothing selected, so an accepted character is
    // appended to "1a".
    void SetUp() override {
        edit.setText(QStringLiteral("1a"));
        edit.show();
        Activate(&edit);
    }
    // Takes the beeps in place of the system. Declared before edit, so it is still there while
    // edit is destroyed.
    Recorder recorder;
    CCfgHexEdit edit;
};

class HexEditKeys : public HexEditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HexEditKeys, FiltersTypedCharactersOnly) {
    const KeyCase c = GetParam();
    // Click sends a press and a release, so the count of exactly one below also shows that the
    // release does not beep a second time.
    QTest::sendKeyEvent(QTest::Click, &edit, c.key, QString::fromUtf16(c.text), c.modifiers);
    EXPECT_EQ(recorder.beeps, c.beeps ? 1 : 0);
    EXPECT_EQ(edit.text(), QString::fromUtf16(c.after));
}

// The names become part of the test names, which allow letters, digits and underscores, hence
// "Minus" and not "-". In WideZero the code 0x0130 has the low byte 0x30, which is '0'. CtrlC
// carries the text "c", a hex digit, and must still not insert it, while AltG is filtered like a
// plain g. CtrlX has nothing selected to cut, so the text stays.
INSTANTIATE_TEST_SUITE_P(
    Keys, HexEditKeys,
    ::testing::Values(KeyCase{"g", Qt::Key_G, u"g", Qt::NoModifier, true, u"1a"},
                      KeyCase{"G", Qt::Key_G, u"G", Qt::ShiftModifier, true, u"1a"},
                      KeyCase{"Blank", Qt::Key_Space, u" ", Qt::NoModifier, true, u"1a"},
                      KeyCase{"x", Qt::Key_X, u"x", Qt::NoModifier, true, u"1a"},
                      KeyCase{"Minus", Qt::Key_Minus, u"-", Qt::NoModifier, true, u"1a"},
                      KeyCase{"EAcute", Qt::Key_Eacute, u"\u00e9", Qt::NoModifier, true, u"1a"},
                      KeyCase{"Euro", Qt::Key_unknown, u"\u20ac", Qt::NoModifier, true, u"1a"},
                      // A code whose low eight bits are a digit is still not a digit.
                      KeyCase{"WideZero", Qt::Key_unknown, u"\u0130", Qt::NoModifier, true, u"1a"},
                      KeyCase{"AltG", Qt::Key_G, u"g", Qt::AltModifier, true, u"1a"},
                      KeyCase{"UpperF", Qt::Key_F, u"F", Qt::ShiftModifier, false, u"1aF"},
                      KeyCase{"LowerF", Qt::Key_F, u"f", Qt::NoModifier, false, u"1af"},
                      KeyCase{"Zero", Qt::Key_0, u"0", Qt::NoModifier, false, u"1a0"},
                      KeyCase{"Nine", Qt::Key_9, u"9", Qt::NoModifier, false, u"1a9"},
                      KeyCase{"UpperA", Qt::Key_A, u"A", Qt::ShiftModifier, false, u"1aA"},
                      KeyCase{"Backspace", Qt::Key_Backspace, u"\b", Qt::NoModifier, false, u"1"},
                      KeyCase{"Enter", Qt::Key_Return, u"\r", Qt::NoModifier, false, u"1a"},
                      KeyCase{"Left", Qt::Key_Left, u"", Qt::NoModifier, false, u"1a"},
                      KeyCase{"CtrlX", Qt::Key_X, u"\u0018", Qt::ControlModifier, false, u"1a"},
                      KeyCase{"CtrlC", Qt::Key_C, u"c", Qt::ControlModifier, false, u"1a"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HexEditTest, PasteIsNotFilteredAndUndoWorks) {
    QApplication::clipboard()->setText(QStringLiteral("zz-G"));
    // The pasted text goes in at the caret, after "1a", although none of its four characters is a
    // hex digit.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1azz-G"));
    // One undo has to take back the whole paste. The setText in SetUp started a new undo history,
    // so "1a" is where it ends.
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("1a"));
    EXPECT_EQ(recorder.beeps, 0);
}

TEST_F(HexEditTest, SetTextIsNotFiltered) {
    // Replaces the text from code, without a key event, so neither the filter nor the beep comes
    // into play.
    edit.setText(QStringLiteral("xyz"));
    EXPECT_EQ(edit.text(), QStringLiteral("xyz"));
    EXPECT_EQ(recorder.beeps, 0);
}

} // namespace
} // namespace fwtest
