// What a command came to on one controller or file, as one of a few fixed outcomes, each with
// its name in --json, its words in the table of a command over many, its sentence in the
// window, and how much it weighs: done, a difference found, or trouble whose cause is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

enum class Outcome {
    Verified,
    NothingToWrite,
    DryRun,
    NotWritten,
    NotVerified,
    Refused,
    InUse,
    Failed,
    Interrupted,
    Saved,
    NotConfigurable,
    Equal,
    Different,
    NotStarted,
};

// Every outcome, for a table over all of them.
inline constexpr Outcome kOutcomes[] = {
    Outcome::Verified,    Outcome::NothingToWrite, Outcome::DryRun,          Outcome::NotWritten,
    Outcome::NotVerified, Outcome::Refused,        Outcome::InUse,           Outcome::Failed,
    Outcome::Interrupted, Outcome::Saved,          Outcome::NotConfigurable, Outcome::Equal,
    Outcome::Different,   Outcome::NotStarted,
};

enum class Severity {
    Done,       // nothing for the person to act on
    Difference, // diff found the configurations differ: its finding, not a fault
    Trouble,    // the command did not do what it was asked; its cause is told
};

// "nothing to write": the outcome as --json and the window's list name it.
std::string_view OutcomeName(Outcome outcome);
// The outcome a name stands for; nothing for a name that is none.
std::optional<Outcome> OutcomeNamed(std::string_view name);
// "written and verified": the outcome in a table.
std::string_view OutcomeWords(Outcome outcome);
Severity SeverityOf(Outcome outcome);
// The outcome is a success: done, with nothing to act on.
bool IsSuccess(Outcome outcome);
// A command's result succeeded: its outcome is a success and its exit status says so too.
bool Succeeded(Outcome outcome, int exitStatus);

// The window's sentence for an outcome of an operation on controller with file: "Written and
// verified: GPIB-VXI0::1::INSTR holds the configuration of a.json." The cause of a trouble
// follows on a line of its own; a failure says it in the sentence ("Failed: <cause>"), or the
// exit status when no cause was told. A difference tells no cause.
std::string WindowSentence(Outcome outcome, std::string_view controller, std::string_view file,
                           std::string_view cause, int exitStatus);

} // namespace cli
