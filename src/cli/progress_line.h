// The progress lines a child quillon tells on standard error with --progress-lines, read back
// by its parent (the rack runner, the window): the mark, the step, a tab, the milliseconds done
// of the step's waits, a tab, their total.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct ProgressReport {
    std::string step; // "writing GPIB-VXI0::1::INSTR"
    unsigned doneMs = 0;
    unsigned totalMs = 0;
};

// The report in a progress line without its mark; nothing for text that is none (not three
// fields, or a count that is not a number of milliseconds).
std::optional<ProgressReport> ParseProgressReport(std::string_view text);

// The same for a whole line of standard error, without its '\n': nothing unless it starts with
// the mark.
std::optional<ProgressReport> ParseProgressLine(std::string_view line);

} // namespace cli
