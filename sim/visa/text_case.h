// Resource names, their aliases and the patterns that match them compare without regard to
// case, character by character in the C locale.
#pragma once

#include <cctype>
#include <string>

namespace sim {

inline char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

inline std::string Lower(std::string text) {
    for (char& c : text) {
        c = Lower(c);
    }
    return text;
}

} // namespace sim
