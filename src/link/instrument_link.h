// Everything that talks to the controller: binding VISA, identifying the controller, reading
// its configuration in configuration mode, writing it back and releasing it.
#pragma once

#include "config/cfg_record.h"
#include "platform/library.h"
#include "platform/sleeper.h"

#include <functional>
#include <string>

// What the link uses from outside. Production wires the system loader, the framework's
// event-loop wait and its message box; tests pass fakes.
struct CfgLinkEnvironment {
    platform::LibraryLoader* loader = nullptr;
    platform::Sleeper* sleeper = nullptr;
    std::function<void(const std::string&)> showMessage;
    std::string visaLibraryName; // the build-time file name, e.g. "libvisa.so"
};

// Set once before a session; the link keeps a copy.
void CfgSetLinkEnvironment(const CfgLinkEnvironment& environment);

// 0 when the library is loaded and all ten functions are found, -1 otherwise.
int CfgVisaLoad();
// Identifies the controller, enters configuration mode and reads its configuration into
// g_pWorkingCfg and g_pReferenceCfg. Returns g_pWorkingCfg, or nullptr after a failure (with
// its message shown where it has one); what was opened is left for CfgCloseInstrument.
CfgRecord* CfgOpenInstrument(const char* name);
// Enters configuration mode and reads the image into g_pWorkingCfg; false when the image did
// not arrive whole (its message shown).
bool CfgReadConfig();
// Sends record when its image differs from the reference. False when a write failed (its
// message shown); the reference then stays as it was so that a later write sends again.
bool CfgWriteConfig(CfgRecord* record);
// Frees the records, leaves configuration mode if it was entered, closes the sessions and
// unloads VISA. Writes nothing.
void CfgCloseInstrument();
