// What a command did to one controller or file, for the table of a command over many and for
// --json: the outcome in one of a few fixed words, the exit status, the causes and warnings
// told, the fields changed and the time it took.
#pragma once

#include "cli/field_table.h"

#include <string>
#include <vector>

namespace cli {

// The outcomes, as --json and the table name them.
inline constexpr const char* kOutcomeVerified = "verified";
inline constexpr const char* kOutcomeNothingToWrite = "nothing to write";
inline constexpr const char* kOutcomeDryRun = "dry run";
inline constexpr const char* kOutcomeNotWritten = "not written";
inline constexpr const char* kOutcomeNotVerified = "not verified";
inline constexpr const char* kOutcomeRefused = "refused";
inline constexpr const char* kOutcomeInUse = "in use";
inline constexpr const char* kOutcomeFailed = "failed";
inline constexpr const char* kOutcomeInterrupted = "interrupted";
inline constexpr const char* kOutcomeSaved = "saved";
inline constexpr const char* kOutcomeNotConfigurable = "not configurable";
inline constexpr const char* kOutcomeEqual = "equal";
inline constexpr const char* kOutcomeDifferent = "different";
inline constexpr const char* kOutcomeNotStarted = "not started";

struct Result {
    std::string resource; // the controller, or the file
    std::string outcome = kOutcomeFailed;
    int exitStatus = 1;
    std::vector<std::string> messages; // causes, as told on standard error
    std::vector<std::string> warnings;
    std::vector<FieldChange> changes;
    std::string file;   // the file written (backup --all)
    std::string signal; // the signal that ended a child that did not tell its end: "SIGKILL"
    double seconds = 0;
};

// The outcome as a person reads it in a table: "written and verified", "failed: <cause>"
// (the last message, for an outcome that is trouble), or without the cause.
std::string OutcomeText(const Result& result, bool withCause = true);
// The last message is the cause OutcomeText shows.
bool CauseShown(const Result& result);

// One document for a command over one or more targets:
// {"command": ..., "file": ..., "results": [...], "exitStatus": N}.
std::string ResultsToJson(const std::string& command, const std::string& file,
                          const std::vector<Result>& results, int exitStatus);
// The first result of such a document; false when text is none.
bool ResultFromJson(const std::string& text, Result* result);

} // namespace cli
