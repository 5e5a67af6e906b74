// Hands one GPIB interface to the GPIB driver's configuration library: the library fills a
// table of the interfaces it knows, and the entry with the host's key goes to its
// configuration function. No Qt: the message box comes in as a function.
#pragma once

#include "platform/library.h"

#include <cstdint>
#include <functional>
#include <string>

// What the hand-off uses from outside. Production wires the system loader, the build-time
// file name of the library and the framework's message box; tests pass their own. reportCause
// takes the cause of a failure, which the message does not tell (one line, no line feed);
// without it the line goes to standard error, prefixed with the module's name, as the link's
// causes do.
struct GpibIntfEnvironment {
    platform::LibraryLoader* loader = nullptr;
    std::string libraryName; // e.g. "libbusifcfg.so"
    std::function<void(const std::string&)> showMessage;
    std::function<void(const std::string&)> reportCause;
};

// The message of every failure.
inline constexpr const char kGpibIntfFailureMessage[] =
    "Quillon could not run the configuration utility for this device.";

// Loads the library, has it enumerate its interfaces, and runs "ConfigureGpibInterface" on the
// first entry (index 0 up to the count, at most 99) whose key equals interfaceKey. Returns that
// function's result unchanged; -1 after showing kGpibIntfFailureMessage once when the library
// cannot be loaded, lacks a function, fails to enumerate, reports no entries or has no entry
// with the key; its cause goes to reportCause first. The table is released and the library
// unloaded before it returns.
std::int32_t CfgConfigureGpibIntf(std::uint32_t interfaceKey, const GpibIntfEnvironment& env);
