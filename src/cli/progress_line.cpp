#include "cli/progress_line.h"

#include "cli/progress.h"

#include <charconv>

namespace cli {

namespace {

// A count of milliseconds: digits only, the whole field, within unsigned.
std::optional<unsigned> Milliseconds(std::string_view text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<ProgressReport> ParseProgressReport(std::string_view text) {
    // A Windows child's text mode ends its lines with a carriage return before the line feed.
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    const std::size_t tab1 = text.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : text.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<unsigned> done = Milliseconds(text.substr(tab1 + 1, tab2 - tab1 - 1));
    const std::optional<unsigned> total = Milliseconds(text.substr(tab2 + 1));
    if (!done || !total) {
        return std::nullopt;
    }
    return ProgressReport{std::string(text.substr(0, tab1)), *done, *total};
}

std::optional<ProgressReport> ParseProgressLine(std::string_view line) {
    if (line.empty() || line[0] != kProgressLineMark) {
        return std::nullopt;
    }
    return ParseProgressReport(line.substr(1));
}

} // namespace cli
