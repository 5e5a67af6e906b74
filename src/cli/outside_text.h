// Text that comes from outside the program (a controller's replies, resource names, the
// fields of a backup file) made safe for plain output and short enough for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// How many characters of an outside value a message quotes.
inline constexpr std::size_t kQuotedPrefixChars = 40;

// text with every character a terminal could act on spelled out: C0 controls as \n, \r, \t
// or \xNN, DEL as \x7f, C1 controls and the bidirectional overrides and isolates as \uNNNN,
// and each byte that is not part of well-formed UTF-8 as \xNN. Everything else, backslashes
// included, is kept as it is.
std::string EscapeControls(std::string_view text);

// The first maxChars characters of text, escaped as EscapeControls does, in double quotes,
// with "..." before the closing quote when text is longer: "GPIB-VXI0::\x1b[31m...".
std::string QuotePrefix(std::string_view text, std::size_t maxChars = kQuotedPrefixChars);

// The offset of the first byte of text that is not part of well-formed UTF-8 (shortest form,
// no surrogates, nothing above U+10FFFF); std::string_view::npos when there is none.
std::size_t FirstNonUtf8(std::string_view text);

} // namespace cli
