// Outside text for plain output and for messages: what a terminal could act on is spelled out,
// what it only shows is kept, and a message quotes no more than a short prefix.
#include "cli/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of byte strings through three functions and compares each result with a literal or
// an offset. EscapeControls rewrites a whole text, QuotePrefix escapes and shortens one for a
// message, and FirstNonUtf8 tells where decoding first fails. The inputs are raw bytes, so the
// tables set valid characters beside malformed sequences. The tests share no state and can run in
// any order.
TEST(OutsideText, EscapeSpellsOutWhatATerminalActsOn) {
    const struct {
        const char* what;
        // A std::string and not a char pointer, since one case holds a zero byte and passes its
        // length, 4, to keep what follows.
        std::string text;
        const char* shown;
    } cases[] = {
        {"plain text", "Tessel,GPIB-VXI,SIM00003,SW Ver A.7 HW Rev C", //
         "Tessel,GPIB-VXI,SIM00003,SW Ver A.7 HW Rev C"},
        {"a colour sequence and a bell", "ok\x1b[31mred\x07", "ok\\x1b[31mred\\x07"},
        {"line ends and a tab", "a\r\nb\tc\n", "a\\r\\nb\\tc\\n"},
        {"a zero byte and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 controls in UTF-8 (CSI, NEL)",
         "x\xc2\x9b"
         "31m\xc2\x85",
         "x\\u009b31m\\u0085"},
        {"stray bytes that are no UTF-8", "\x9b\xff\xc3", "\\x9b\\xff\\xc3"},
        {"an overlong slash and a surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        {"a right-to-left override",
         "abc\xe2\x80\xae"
         "fed",
         "abc\\u202efed"},
        {"letters beyond ASCII are kept", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x94\x8c",
         "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x94\x8c"},
        {"a backslash is kept", "C:\\x", "C:\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::EscapeControls(c.text), c.shown) << c.what;
    }
}

TEST(OutsideText, AMessageQuotesOnlyAShortEscapedPrefix) {
    const struct {
        const char* what;
        std::string text;
        // The limit counts characters of the source, not bytes or escaped width: with 3, ESC, [
        // and 3 are kept, though ESC alone prints as four. The dots come on top of it.
        std::size_t chars;
        const char* quoted;
    } cases[] = {
        {"short text whole", "GPIB-VXI0::3::INSTR", 40, "\"GPIB-VXI0::3::INSTR\""},
        {"exactly the limit", "abcd", 4, "\"abcd\""},
        {"one more than the limit", "abcde", 4, "\"abcd...\""},
        {"empty", "", 4, "\"\""},
        {"control characters count as one each", "\x1b[31mred", 3, "\"\\x1b[3...\""},
        {"a character of several bytes is never split", "\xc3\xbc\xc3\xbc\xc3\xbc", 2,
         "\"\xc3\xbc\xc3\xbc...\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::QuotePrefix(c.text, c.chars), c.quoted) << c.what;
    }
    const std::string huge(1 << 20, '[');
    EXPECT_EQ(cli::QuotePrefix(huge), "\"" + std::string(cli::kQuotedPrefixChars, '[') + "...\"");
}

TEST(OutsideText, TheFirstByteThatIsNoUtf8IsFound) {
    const struct {
        std::string text;
        // Where the bad sequence starts, not where it breaks: in a e2 82 z, the z at 3 breaks it,
        // but the offset is 1.
        std::size_t offset;
    } cases[] = {
        {"plain", std::string_view::npos},
        {"Gr\xc3\xbc\xc3\x9f \xf0\x9f\x94\x8c", std::string_view::npos},
        {"", std::string_view::npos},
        {"ab\xff", 2},
        {"\xc3\xbc\xc3", 2},        // cut short
        {"a\xe2\x82z", 1},          // a continuation byte missing
        {"ab\xc0\xaf", 2},          // overlong
        {"\xed\xa0\x80", 0},        // a surrogate
        {"xyz\xf4\x90\x80\x80", 3}, // above U+10FFFF
        {"\x80", 0},                // a lone continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::FirstNonUtf8(c.text), c.offset) << cli::EscapeControls(c.text);
    }
}

} // namespace
