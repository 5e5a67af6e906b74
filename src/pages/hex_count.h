// A count typed as hex text with no length limit ("No. of 4K Blocks:"), read at full width:
// every character takes one digit position as HexToValue reads it (a character that is no hex
// digit counts as 0), but nothing wraps, so "100000000" is more than 0xFFFF, never 0.
#pragma once

#include <cstdint>
#include <string>

class HexCount {
public:
    explicit HexCount(const std::string& text);

    // Equal when the values are, whatever the texts' lengths.
    bool operator==(const HexCount& other) const = default;

    // The value as a 16-bit setter gets it: anything above 0xFFFF is 0xFFFF.
    std::uint16_t AtMost16() const;

private:
    std::string digits_; // the value's digits (0 to 15), most significant first, no leading 0
};
