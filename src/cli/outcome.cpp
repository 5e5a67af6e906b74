/*
 * Keeps in one constant table what an outcome is called, how it weighs and how it reads as a
 * sentence, and answers the lookups from it. An outcome's numeric value is the index of its row, a
 * layout checked at compile time, so going from outcome to text is a plain array access, while
 * going from name to outcome is a search. The window's sentence combines a row's pattern and
 * severity with the cause and exit status of the caller.
 */
#include "cli/outcome.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace cli {

namespace {

struct OutcomeRow {
    Outcome outcome;
    const char* name;
    // Differs from name in three rows: "dry run", for one, reads "dry run: nothing written" here.
    const char* words;
    Severity severity;
    const char* sentence; // %1 the controller, %2 the file, %3 the cause
};

// One row an outcome, in the order of the enumeration.
constexpr OutcomeRow kRows[] = {
    {Outcome::Verified, "verified", "written and verified", Severity::Done,
     "Written and verified: %1 holds the configuration of %2."},
    {Outcome::NothingToWrite, "nothing to write", "nothing to write", Severity::Done,
     "Nothing to write: %1 holds the configuration of %2 already."},
    {Outcome::DryRun, "dry run", "dry run: nothing written", Severity::Done,
     "The changes a restore of %2 would write to %1."},
    {Outcome::NotWritten, "not written", "not written", Severity::Trouble,
     "Not written: %1 keeps its old configuration."},
    {Outcome::NotVerified, "not verified", "written, not verified", Severity::Trouble,
     "Written but not verified: the read-back from %1 failed; compare it with %2 to see what it "
     "holds."},
    {Outcome::Refused, "refused", "refused", Severity::Trouble,
     "Refused: %2 holds values the pages refuse; nothing was written to %1."},
    {Outcome::InUse, "in use", "in use", Severity::Trouble,
     "%1 is in use by another session; nothing was done."},
    {Outcome::Failed, "failed", "failed", Severity::Trouble, "Failed: %3"},
    {Outcome::Interrupted, "interrupted", "interrupted", Severity::Trouble,
     "Interrupted; %1 left configuration mode."},
    {Outcome::Saved, "saved", "saved", Severity::Done, "Saved the configuration of %1 in %2."},
    {Outcome::NotConfigurable, "not configurable", "not configurable", Severity::Trouble,
     "%1 cannot be configured: its firmware is too old."},
    {Outcome::Equal, "equal", "equal", Severity::Done, "%1 and %2 hold the same configuration."},
    {Outcome::Different, "different", "different", Severity::Difference, "%1 and %2 differ."},
    {Outcome::NotStarted, "not started", "not started", Severity::Trouble,
     "Not started: nothing was done to %1."},
};

// A new outcome needs the same position in the enumeration, in kOutcomes and in kRows. The sizes
// are compared first, so that one index is in range for both arrays below.
constexpr bool RowsInOrder() {
    if (std::size(kRows) != std::size(kOutcomes)) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        if (static_cast<std::size_t>(kRows[i].outcome) != i || kOutcomes[i] != kRows[i].outcome) {
            return false;
        }
    }
    return true;
}
static_assert(RowsInOrder(), "one row an outcome, in the order of the enumeration");

const OutcomeRow& Row(Outcome outcome) {
    // There is no range check: the value must be one of the enumerators, not a number cast from
    // elsewhere.
    return kRows[static_cast<std::size_t>(outcome)];
}

// pattern with %1, %2 and %3 replaced in one pass, so that a name holding "%2" stays as it is.
std::string Filled(std::string_view pattern, const std::array<std::string_view, 3>& values) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The '\0' stands for no next character, so a '%' at the very end is copied as it is, like
        // one before any character but 1, 2 or 3.
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '3') {
            text += values[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

} // namespace

std::string_view OutcomeName(Outcome outcome) {
    return Row(outcome).name;
}

std::optional<Outcome> OutcomeNamed(std::string_view name) {
    // The names differ from row to row, so the first match is the only one. The comparison is
    // exact: "written and verified" is Verified's table wording, not its name, and finds nothing.
    for (const OutcomeRow& row : kRows) {
        if (name == row.name) {
            return row.outcome;
        }
    }
    return std::nullopt;
}

std::string_view OutcomeWords(Outcome outcome) {
    return Row(outcome).words;
}

Severity SeverityOf(Outcome outcome) {
    return Row(outcome).severity;
}

bool IsSuccess(Outcome outcome) {
    // Different is no success either, though it is no trouble.
    return SeverityOf(outcome) == Severity::Done;
}

bool Succeeded(Outcome outcome, int exitStatus) {
    return IsSuccess(outcome) && exitStatus == 0;
}

std::string WindowSentence(Outcome outcome, std::string_view controller, std::string_view file,
                           std::string_view cause, int exitStatus) {
    const std::string_view pattern = Row(outcome).sentence;
    // Only the pattern of Failed has a %3. With no cause and status 3 it becomes "Failed: quillon
    // ended with status 3".
    if (pattern.find("%3") != std::string_view::npos) {
        const std::string ended = "quillon ended with status " + std::to_string(exitStatus);
        return Filled(pattern, {controller, file, cause.empty() ? std::string_view(ended) : cause});
    }
    std::string sentence = Filled(pattern, {controller, file, {}});
    // A cause given with a success or a difference is dropped.
    if (SeverityOf(outcome) == Severity::Trouble && !cause.empty()) {
        sentence += '\n';
        sentence += cause;
    }
    return sentence;
}

} // namespace cli
