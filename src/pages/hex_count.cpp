/*
 * Reduces hex text to its significant digits, then to a capped 16-bit number.
 */
#include "pages/hex_count.h"

#include "hextext/hex_text.h"

HexCount::HexCount(const std::string& text) {
    for (const char ch : text) {
        const int digit = HexCharToDigit(ch);
        // Leading zeros are skipped, so "0010" equals "10" and "000" leaves no digits.
        if (digit != 0 || !digits_.empty()) {
            digits_.push_back(static_cast<char>(digit));
        }
    }
}

std::uint16_t HexCount::AtMost16() const {
    constexpr std::size_t kDigits16 = 4;
    // Five digits without a leading zero are at least 0x10000.
    if (digits_.size() > kDigits16) {
        return 0xFFFF;
    }
    unsigned value = 0;
    for (const char digit : digits_) {
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}
