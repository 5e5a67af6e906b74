// The module's sheets, run from quillon through the module host; the result is the function's.
#pragma once

#include "module_host/module_host.h"
#include "module_host/module_path.h"

#include <string>

// What the sheets are called for: an instrument (type 6 packed address, type 7 a name) or a
// GPIB interface.
using SheetCall = module_host::ModuleCall;
using module_host::DefaultModulePath;

// The sheets closed, but the controller may still be in configuration mode: the module could
// not send "6" or STX and has told the user so.
inline constexpr int kSheetsExitStillInConfigMode = 3;

// The exit status: the module's result; 2 when there is no display or no usable module; 1
// when another session holds the controller (said in a message box and on standard error);
// kSheetsExitStillInConfigMode; 128 + the signal after SIGTERM, SIGINT, SIGHUP or SIGQUIT, which
// close the sheets as Cancel does and let the module's close step run. modulePath: empty for
// DefaultModulePath().
int RunSheets(std::string modulePath, const SheetCall& call);
