#include "plugin/exit_close.h"

#include "framework/event_wait.h"
#include "link/instrument_link.h"
#include "link/session_state.h"
#include "platform/library.h"
#include "platform/process_exit.h"
#include "session/session.h"

#include <chrono>
#include <cstdio>
#include <string>

#ifndef TESSEL_VISA_LIBRARY
#error "TESSEL_VISA_LIBRARY must name the VISA library"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The wait running now, if any: when it ends.
struct RunningWait {
    bool running = false;
    Clock::time_point end;
};

RunningWait g_wait;
bool g_armed = false;
bool g_opening = false; // the handler is registered again at each wait
const char* g_resource = "";

void RunAtExit() {
    CfgCloseAtExit();
}

// Registered from this module, the handler also runs (disarmed) when the module is unloaded.
void Register() {
    platform::RegisterExitHandler(RunAtExit);
}

} // namespace

void CfgSessionSleeper::Sleep(unsigned milliseconds) {
    static fw::EventLoopSleeper eventLoop;
    if (g_armed && g_opening) {
        Register();
    }
    g_wait = {true, Clock::now() + std::chrono::milliseconds(milliseconds)};
    eventLoop.Sleep(milliseconds);
    g_wait = {};
}

CfgExitCloseScope::CfgExitCloseScope(const char* resource) {
    g_resource = resource != nullptr ? resource : "";
    g_wait = {};
    g_armed = true;
    g_opening = true;
    Register();
}

CfgExitCloseScope::~CfgExitCloseScope() {
    g_armed = false;
    g_opening = false;
}

void CfgExitCloseScope::OpenStepDone() {
    g_opening = false;
    Register();
}

std::string CfgCloseAtExit() {
    if (!g_armed) {
        return {};
    }
    g_armed = false;
    if (g_hVisaLib == nullptr) {
        return {}; // nothing was opened, or the close step has run
    }
    // From here on the waits are plain ones and no message box can be shown.
    CfgLinkEnvironment environment;
    environment.loader = &platform::SystemLibraryLoader();
    environment.visaLibraryName = TESSEL_VISA_LIBRARY;
    CfgSetLinkEnvironment(environment);

    // The controller takes nothing before the wait of the command last sent is over.
    const RunningWait cut = g_wait;
    g_wait = {};
    if (cut.running) {
        platform::SleepUntil(cut.end);
    }
    // Cut during the wait of "CONF": the controller is in configuration mode already, although
    // the open step notes it only after the wait.
    if (CfgConfigModeCommandSent() && g_viInstr != 0) {
        g_wConfigMode = 1;
    }
    // A write under way is ended first, so that the controller takes the close step's "6".
    CfgEndInterruptedWrite();
    const bool inConfigurationMode = g_wConfigMode == 1;
    const bool left = CfgCloseSession();
    std::string line;
    if (!inConfigurationMode) {
        line = std::string("the process ended during the session with ") + g_resource +
               "; its sessions are closed";
    } else if (left) {
        line = std::string("the process ended during the session with ") + g_resource +
               "; it has left configuration mode";
    } else {
        line = std::string("the process ended during the session with ") + g_resource +
               "; leaving configuration mode failed, it may still be in configuration mode";
    }
    std::fprintf(stderr, "qxgpibconf: %s\n", line.c_str());
    std::fflush(stderr);
    return line;
}
