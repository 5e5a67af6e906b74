// The subcommands that need no display: show, backup, restore, diff. Each returns the
// program's exit status: 0 done, 1 failed (the cause is on standard error); diff returns 0
// when the configurations are equal, 1 when they differ and 2 on any error, as diff does. A
// session ended by SIGINT, SIGTERM, SIGHUP or a closed output returns 128 + the signal, after
// its close step.
#pragma once

#include "cli/progress.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kCfgExitOk = 0;
inline constexpr int kCfgExitFailed = 1;
inline constexpr int kCfgExitUsage = 2;

// A number from 0 to max, decimal or hex with 0x in front.
std::optional<std::uint32_t> CfgParseNumber(std::string_view text, std::uint32_t max);
// BOARD and LA, each a number from 0 to 255, as the packed address of a GPIB-VXI controller:
// the board in bits 8 to 15, the logical address in bits 0 to 7.
std::optional<std::uintptr_t> CfgParsePackedAddress(std::string_view board, std::string_view la);

// What a command works on: a controller by its VISA resource name, or a backup file.
struct CfgTarget {
    bool isFile = false;
    std::string name; // the resource name or the file's path
    // For a controller, how the module is asked for it: interface type 6 with the packed
    // address, or 7 with the name.
    std::uint32_t interfaceType = 0;
    std::uintptr_t packedAddress = 0;
};

// Takes one target from the front of words: "gpib-vxi BOARD LA", "--resource NAME" or, where
// files are allowed, a file. False, with *error, for words that are no such target.
bool CfgTakeTarget(std::vector<std::string>& words, CfgTarget* target, std::string* error,
                   bool fileAllowed = true);

// Where a command writes: its result on out, causes and notes on err, waits through progress.
struct CfgCommandIo {
    std::FILE* out;
    std::FILE* err;
    CfgProgress* progress;
};

struct CfgRestoreOptions {
    bool dryRun = false;
    bool keepAddresses = false; // the target keeps its VXI logical and GPIB primary address
};

int CfgShow(const CfgCommandIo& io, const CfgTarget& target, bool json);
int CfgBackupTo(const CfgCommandIo& io, const CfgTarget& source, const std::string& file);
int CfgRestore(const CfgCommandIo& io, const std::string& file, const CfgTarget& target,
               const CfgRestoreOptions& options);
int CfgDiff(const CfgCommandIo& io, const CfgTarget& a, const CfgTarget& b);
