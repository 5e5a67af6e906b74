// A child quillon as its parent sees it (the rack runner, the window): the lines it tells on
// standard error read as they come, and its end made into its result. A child that ended by a
// signal, that left no document, or whose exit status and document disagree, failed, and its
// result says so and what the controller may be left in; what it printed before keeps its
// kind (a warning stays a warning).
#pragma once

#include "cli/field_table.h"
#include "cli/result.h"

#include <string>
#include <vector>

namespace cli {

// Starts the line a child with progress lines tells just before it writes: the mark, then the
// changes it writes as one JSON array on one line.
inline constexpr char kPlanLineMark = '\x1d';

// That line for changes, ended by '\n'.
std::string PlanLine(const std::vector<FieldChange>& changes);

// What a child does, for the words of an end it did not tell itself.
struct ChildTask {
    std::string resource;
    std::string command; // "restore", "set", "apply", "backup", "diff"
    std::string file;    // restore: the backup it writes
    bool writes = false; // it may write to the controller (no dry run)
};

// How a child ended: its exit status, or the signal that ended it.
struct ChildEnd {
    bool signaled = false;
    int number = 0;
};

// "SIGKILL" for 9; "signal 70" for one without a name here.
std::string SignalName(int number);

// What a child has told on standard error so far.
class ChildReport {
public:
    // One whole line, without its '\n': a progress line, a plan line or a message.
    void TakeLine(const std::string& line);
    // A piece of standard error as it arrives; whole lines are taken, the rest kept.
    void TakeText(const std::string& text);

    // The last progress line's step ("writing GPIB-VXI0::1::INSTR"), empty before the first.
    const std::string& step() const { return step_; }
    unsigned doneMs() const { return doneMs_; }
    unsigned totalMs() const { return totalMs_; }

    // The child's result from its document on standard output and how it ended.
    Result Conclude(const ChildTask& task, const ChildEnd& end, const std::string& out);

private:
    std::string pending_; // the part of a line not yet ended
    std::vector<std::string> lines_;
    std::string step_;
    unsigned doneMs_ = 0;
    unsigned totalMs_ = 0;
    bool planned_ = false;
    std::vector<FieldChange> plan_;
};

} // namespace cli
