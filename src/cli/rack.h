// A command over many controllers at once: one child quillon a controller, each with a
// session, a lock and a close step of its own (the link's session state is one per process),
// at most a given number at a time; a progress line each on a terminal, a line each as it ends
// elsewhere, and at the end a table or one JSON document.
#pragma once

#include "cli/commands.h"
#include "cli/result.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

// At most this many sessions at once; a rack of 32 fits.
inline constexpr unsigned kMaxJobs = 32;

// One child: the controller it serves and the words after the program's name; or, where its
// result is known already (a controller that refused a setting in the plan), that result, and
// no child is started.
struct ChildCommand {
    std::string resource;
    std::vector<std::string> arguments;
    std::optional<Result> known;
};

struct RackRun {
    std::string command;   // "restore", "backup", "diff", "set", "apply"
    std::string file;      // the backup, folder or first target it is about; "" for set
    unsigned jobs = 0;     // 0: every child at once, up to kMaxJobs
    bool json = false;     // one JSON document on out instead of the table
    bool terminal = false; // progress lines redrawn in place on err
    bool writes = false;   // the children may write to their controllers (no dry run)
};

// Runs program with each child's arguments and gathers what each did; interrupts are passed
// on to the children, which end with their close step, and children not yet started are not.
// The exit status: 0 when every controller succeeded, 128 + the signal after an interrupt,
// for diff 1 when some differ, else 1 (diff: 2). A child that ended by a signal, or whose exit
// status and document disagree, failed, and its result says what its controller may be left
// in. results, when given, receives each child's result in order.
int RunOnRack(const CommandIo& io, const std::string& program, const RackRun& run,
              const std::vector<ChildCommand>& children, std::vector<Result>* results = nullptr);

// The file a controller's backup takes in a folder: GPIB-VXI0::5::INSTR as gpib-vxi0-5.json.
std::string BackupFileName(const std::string& resource);

// The path of the running program, for its children.
std::string SelfPath();

} // namespace cli
