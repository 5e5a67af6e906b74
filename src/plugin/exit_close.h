// The close step of a process that ends while a session holds the controller: the toolkit
// calls exit() when its connection to the display breaks, and a host may call exit() from
// anywhere. An exit handler, armed for the length of a session, lets the command last sent
// have the rest of its wait, ends a write under way, takes the controller out of
// configuration mode with plain waits and no window (neither the event loop nor the windows
// can be used any more) and says on standard error whether it did.
#pragma once

#include "platform/sleeper.h"

#include <string>

// The link's wait during a session: the framework's event-loop wait, noting when the wait in
// progress ends.
class CfgSessionSleeper : public platform::Sleeper {
public:
    void Sleep(unsigned milliseconds) override;
};

// Arms the exit handler for its lifetime. resource, the session's resource-name buffer, names
// the controller in what the handler says; it is read then, and outlives the scope.
//
// Exit handlers run in the reverse order of their registration, and a library registers the
// destruction of its static objects when it makes them, at its load or at its first calls. So
// that the handler runs while the VISA library still works, it is registered again at each
// wait of the open step (the first comes after the library's load and its first calls) and
// once more when the open step is over, when every VISA function has been called once.
class CfgExitCloseScope {
public:
    explicit CfgExitCloseScope(const char* resource);
    ~CfgExitCloseScope();
    void OpenStepDone();
    CfgExitCloseScope(const CfgExitCloseScope&) = delete;
    CfgExitCloseScope& operator=(const CfgExitCloseScope&) = delete;
};

// What the exit handler does: nothing when no scope is armed or nothing was opened; else the
// line it wrote on standard error. It disarms itself.
std::string CfgCloseAtExit();
