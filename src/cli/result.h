// What a command did to one controller or file, for the table of a command over many and for
// --json: the outcome in one of a few fixed words, the exit status, the causes and warnings
// told, the fields changed and the time it took.
#pragma once

#include "cli/field_table.h"
#include "cli/outcome.h"

#include <string>
#include <vector>

namespace cli {

struct Result {
    std::string resource; // the controller, or the file
    Outcome outcome = Outcome::Failed;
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
// The last message is the cause OutcomeText shows: the outcome is trouble and told one.
bool CauseShown(const Result& result);

// One document for a command over one or more targets:
// {"command": ..., "file": ..., "results": [...], "exitStatus": N}.
std::string ResultsToJson(const std::string& command, const std::string& file,
                          const std::vector<Result>& results, int exitStatus);
// The first result of such a document; false when text is none.
bool ResultFromJson(const std::string& text, Result* result);

} // namespace cli
