// The subcommands on one controller or file: show, backup, restore, diff, and set and apply
// (both Set). Each returns the program's exit status and leaves its outcome in the result: 0
// done, 1 failed (the cause is on standard error); diff returns 0 when the configurations are
// equal, 1 when they differ and 2 on any error, as diff does. A session ended by SIGINT,
// SIGTERM, SIGHUP, SIGQUIT or a closed output returns 128 + the signal, after its close step.
#pragma once

#include "cli/field_table.h"
#include "cli/progress.h"
#include "cli/result.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// A number from 0 to max, decimal or hex with 0x in front.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max);
// BOARD and LA, each a number from 0 to 255, as the packed address of a GPIB-VXI controller:
// the board in bits 8 to 15, the logical address in bits 0 to 7.
std::optional<std::uintptr_t> ParsePackedAddress(std::string_view board, std::string_view la);

// What a command works on: a controller by its VISA resource name, or a backup file.
struct Target {
    bool isFile = false;
    std::string name; // the resource name or the file's path
    // For a controller, how the module is asked for it: interface type 6 with the packed
    // address, or 7 with the name.
    std::uint32_t interfaceType = 0;
    std::uintptr_t packedAddress = 0;
};

// Takes one target from the front of words: "gpib-vxi BOARD LA", "--resource NAME" or, where
// files are allowed, a file. False, with *error, for words that are no such target.
bool TakeTarget(std::vector<std::string>& words, Target* target, std::string* error,
                bool fileAllowed = true);

// Where a command writes: its result on out, causes, warnings and notes on err, waits through
// progress; what it did in result.
struct CommandIo {
    std::FILE* out;
    std::FILE* err;
    Progress* progress;
    Result* result;
};

struct RestoreOptions {
    bool dryRun = false;
    bool keepAddresses = false; // the target keeps its VXI logical and GPIB primary address
};

int Show(const CommandIo& io, const Target& target, bool json);
int BackupTo(const CommandIo& io, const Target& source, const std::string& file);
int Restore(const CommandIo& io, const std::string& file, const Target& target,
            const RestoreOptions& options);
int Diff(const CommandIo& io, const Target& a, const Target& b);
// Applies settings to the controller's configuration through the setters, prints the plan
// (what is already so, what changes, what is refused), and writes as Restore does unless a
// setting is refused; source names where the settings come from.
int Set(const CommandIo& io, const Target& target, const std::vector<FieldSetting>& settings,
        const std::string& source, bool dryRun);

} // namespace cli
