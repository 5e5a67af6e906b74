/*
 * Converts between 32-bit values and hex text one digit at a time: reading weights each digit by
 * its position, writing peels digits off from the low end.
 */
#include "hex_text.h"

int HexCharToDigit(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    // '0' needs no case: it reaches the final return, which gives 0.
    if (c >= '1' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

char HexDigitToChar(int digit) {
    if (digit >= 0 && digit <= 9) {
        return static_cast<char>('0' + digit);
    }
    if (digit >= 10 && digit <= 15) {
        return static_cast<char>('a' + digit - 10);
    }
    return '\0';
}

std::uint32_t HexPow16(int n) {
    std::uint32_t power = 1;
    // Past the eighth multiplication the 32-bit value stays 0.
    for (int i = 0; i < n && power != 0; ++i) {
        power *= 16;
    }
    return power;
}

int HexDigitCount(std::uint32_t value) {
    int digits = 1;
    // Stops with one digit left, so 0 still counts as one; 0x12c is shifted twice and gives 3.
    while (value > 0xF) {
        value >>= 4;
        ++digits;
    }
    return digits;
}

std::uint32_t HexToValue(std::string text) {
    const int n = static_cast<int>(text.size());
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i) {
        // An unrecognised character still holds its place: "1g2" gives 256 + 0 + 2 = 258.
        sum += HexPow16(n - 1 - i) * static_cast<std::uint32_t>(HexCharToDigit(text[i]));
    }
    return sum;
}

std::string ValueToHex(std::uint32_t value) {
    const int digits = (value & 0x80000000U) != 0 ? 8 : HexDigitCount(value);
    std::string text(static_cast<std::size_t>(digits), '0');
    // Digits come out lowest first, so the text fills from its end: 300 yields c, 2, 1 and reads
    // "12c".
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = HexDigitToChar(static_cast<int>(value % 16));
        value /= 16;
    }
    return text;
}
