/*
 * Walks text one character at a time, judges whether each is well-formed UTF-8, and copies it or
 * spells it out in printable ASCII. The public functions share one decoder and step by the size it
 * returns, so escaping, quoting and checking agree on where a character starts and which bytes are
 * bad. No state is kept between calls.
 */
#include "cli/outside_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// One character of text: a code point of well-formed UTF-8 (shortest form, no surrogates),
// or a single byte that is none.
struct Character {
    // These defaults are the answer for an ill-formed byte: a size of 1 makes the callers' loops
    // step over it and go on.
    std::size_t size = 1;
    bool valid = false;
    std::uint32_t codePoint = 0;
};

// The caller must pass at < text.size(), as the lead byte is read unchecked.
Character NextCharacter(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        return {1, true, lead};
    }
    // Length, the bits the lead byte carries, and the smallest code point of that length.
    std::size_t size = 0;
    std::uint32_t value = 0;
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        size = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    // A sequence cut off by the end of text: only its lead byte is reported bad, and the bytes
    // after it are then judged on their own.
    if (text.size() - at < size) {
        return {};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return {};
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms end here: C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {};
    }
    return {size, true, value};
}

// Code points a terminal acts on or that reorder what is shown around them.
bool IsControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) ||
           (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

void AppendEscaped(std::string_view text, std::size_t at, const Character& ch, std::string* out) {
    char spelled[16];
    if (ch.valid && !IsControl(ch.codePoint)) {
        out->append(text.substr(at, ch.size));
        return;
    }
    if (!ch.valid || ch.codePoint <= 0x7F) {
        const unsigned value = ch.valid ? ch.codePoint : static_cast<std::uint8_t>(text[at]);
        switch (value) {
        case '\n':
            out->append("\\n");
            return;
        case '\r':
            out->append("\\r");
            return;
        case '\t':
            out->append("\\t");
            return;
        default:
            std::snprintf(spelled, sizeof spelled, "\\x%02x", value);
            break;
        }
    } else {
        std::snprintf(spelled, sizeof spelled, "\\u%04x", static_cast<unsigned>(ch.codePoint));
    }
    out->append(spelled);
}

} // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Character ch = NextCharacter(text, at);
        AppendEscaped(text, at, ch, &out);
        at += ch.size;
    }
    return out;
}

std::string QuotePrefix(std::string_view text, std::size_t maxChars) {
    std::string out = "\"";
    std::size_t at = 0;
    // The limit counts characters read, not written: an escape character counts once though it
    // adds four.
    for (std::size_t count = 0; at < text.size() && count < maxChars; ++count) {
        const Character ch = NextCharacter(text, at);
        AppendEscaped(text, at, ch, &out);
        at += ch.size;
    }
    if (at < text.size()) {
        out.append("...");
    }
    out.append("\"");
    return out;
}

std::size_t FirstNonUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Character ch = NextCharacter(text, at);
        if (!ch.valid) {
            return at;
        }
        at += ch.size;
    }
    return std::string_view::npos;
}

} // namespace cli
