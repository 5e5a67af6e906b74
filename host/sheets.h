// The module's sheets, run from quillon: the module is loaded by file name and its exports
// called by name; the result is the function's.
#pragma once

#include <cstdint>
#include <string>

// What the sheets are called for: an instrument (type 6 packed address, type 7 a name) or a
// GPIB interface.
struct SheetCall {
    bool interface = false;
    std::uintptr_t resource = 0;
    std::uint32_t interfaceType = 0;
    std::string resourceName;
    std::uint32_t key = 0;
};

// The sheets closed, but the controller may still be in configuration mode: the module could
// not send "6" or STX and has told the user so.
inline constexpr int kSheetsExitStillInConfigMode = 3;

// The module in its installed folder (named at build time relative to the program's), else
// beside the program in ../lib (the build tree), else by the library search path.
std::string DefaultModulePath();

// The exit status: the module's result; 2 when there is no display or no usable module; 1
// when another session holds the controller (said in a message box and on standard error);
// kSheetsExitStillInConfigMode; 128 + the signal after SIGTERM, SIGINT, SIGHUP or SIGQUIT, which
// close the sheets as Cancel does and let the module's close step run.
int RunSheets(std::string modulePath, const SheetCall& call);
