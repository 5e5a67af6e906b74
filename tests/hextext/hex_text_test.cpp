// Hex text as the pages read and show it.
#include "hextext/hex_text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Conversion accepts any text and never reports an error. Each character shifts the value by four
// bits, so "1g" becomes 1 * 16 + 0 = 0x10, while of "123456789" only "23456789" counts.
TEST(HexText, TextToValue) {
    struct Case {
        std::string text;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"0", 0},
        {"00000000", 0},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"ffffffff", 0xFFFFFFFF},
        {"7fffffff", 0x7FFFFFFF},
        {"1g", 0x10},   // a character that is no digit counts as 0 and still shifts
        {"0x10", 0x10}, // so does the x of a prefix
        {" 1", 1},
        {"1 ", 0x10},
        {"-1", 1},
        {"123456789", 0x23456789}, // only the last eight characters count
        {"aBcD", 0xABCD},
        {std::string("\xE9") + "1", 1}, // a byte with the high bit set counts as 0
        {std::string(1000, 'f'), 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // The cut to 12 characters keeps a failure of the 1000-character case readable.
        EXPECT_EQ(HexToValue(c.text), c.value) << '"' << c.text.substr(0, 12) << '"';
    }
}

// The text is lower case without leading zeros, yet 0 still gives one digit.
TEST(HexText, ValueToText) {
    struct Case {
        std::uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {10, "a"},
        {0x10, "10"},
        {0xFFF, "fff"},
        {0x1000, "1000"},
        {0x7FFFFFFF, "7fffffff"},
        {0x80000000, "80000000"},
        {0x8000000A, "8000000a"},
        {0xFFFFFFFF, "ffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueToHex(c.value), c.text);
    }
}

TEST(HexText, RoundTripOfEveryValueShape) {
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int i = 0; i < 100000; ++i) {
        // The shift runs from 0 to 31, so all text lengths occur. A shift of 28 leaves at most
        // four bits, which is one digit.
        const std::uint32_t v = static_cast<std::uint32_t>(random()) >> (i % 32);
        ASSERT_EQ(HexToValue(ValueToHex(v)), v);
    }
    for (std::uint32_t v : {0U, 1U, 0xFU, 0x10U, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFFFFU}) {
        EXPECT_EQ(HexToValue(ValueToHex(v)), v);
    }
}

TEST(HexText, DigitFunctions) {
    EXPECT_EQ(HexCharToDigit('0'), 0);
    EXPECT_EQ(HexCharToDigit('9'), 9);
    EXPECT_EQ(HexCharToDigit('a'), 10);
    EXPECT_EQ(HexCharToDigit('F'), 15);
    // 0xC1 is 'A' (0x41) with the high bit set; code that dropped that bit would return 10. Where
    // char is signed the value is negative, so it must not serve as an index either.
    for (char c : {'g', 'G', ' ', 'x', '-', '\0', static_cast<char>(0xC1)}) {
        EXPECT_EQ(HexCharToDigit(c), 0) << static_cast<int>(c);
    }
    EXPECT_EQ(HexDigitToChar(0), '0');
    EXPECT_EQ(HexDigitToChar(15), 'f');
    // Values outside 0 to 15 give the null character on both sides of the range.
    EXPECT_EQ(HexDigitToChar(16), '\0');
    EXPECT_EQ(HexDigitToChar(-1), '\0');
    EXPECT_EQ(HexPow16(0), 1U);
    EXPECT_EQ(HexPow16(-5), 1U);
    EXPECT_EQ(HexPow16(7), 0x10000000U);
    // 16 to the 8th is 2 to the 32nd, which leaves 0 in 32 bits; larger exponents stay 0, and
    // negative ones count as exponent 0.
    EXPECT_EQ(HexPow16(8), 0U);
    EXPECT_EQ(HexPow16(40), 0U);
    struct Count {
        std::uint32_t value;
        int digits;
    };
    // The pairs sit on both sides of a digit boundary: 0xF needs one digit and 0x10 two. Zero
    // counts as one digit, matching its text "0".
    for (const Count c : {Count{0, 1}, Count{0xF, 1}, Count{0x10, 2}, Count{0xFFF, 3},
                          Count{0x1000, 4}, Count{0xFFFFFFFF, 8}}) {
        EXPECT_EQ(HexDigitCount(c.value), c.digits) << std::hex << c.value;
    }
}

} // namespace
