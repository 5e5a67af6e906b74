// Hexadecimal text as the pages show it: lower-case digits, no prefix, no leading zeros.
#pragma once

#include <cstdint>
#include <string>

// Every character takes one digit position; characters that are not hex digits count as 0.
// Only the last eight characters contribute.
std::uint32_t HexToValue(std::string text);
std::string ValueToHex(std::uint32_t value);

// 0 to 15 for a hex digit of either case, 0 for every other character.
int HexCharToDigit(char ch);
// '0' to '9', 'a' to 'f' for 0 to 15; NUL for any other value.
char HexDigitToChar(int digit);
// 16 to the power n in 32-bit arithmetic (0 from 16^8 on); 1 for n <= 0.
std::uint32_t HexPow16(int n);
// Number of significant hex digits, 1 to 8.
int HexDigitCount(std::uint32_t value);
