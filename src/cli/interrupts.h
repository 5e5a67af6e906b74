// Interrupts during a session: SIGINT, SIGTERM, SIGHUP and SIGQUIT are noted instead of ending
// the process, and a reader that closed the output shows as a failed write, so that the step
// under way ends and the close step still runs. A second SIGINT or SIGQUIT during the close step
// ends the process at once.
#pragma once

#include <csignal>
#include <string>

namespace cli {

// What a closed output counts as: SIGPIPE, which Windows has no name for; the same number
// there, so that the exit status is the same.
#if defined(SIGPIPE)
inline constexpr int kClosedOutput = SIGPIPE;
#else
inline constexpr int kClosedOutput = 13;
#endif

// From now on the four signals are noted and SIGPIPE is ignored.
void CatchInterrupts();

// The first signal noted (kClosedOutput for a closed output), 0 when none.
int Interrupted();

// How many of the four signals have arrived, so that each can be passed on.
int InterruptCount();

// Notes that the output's reader has gone (a write failed with EPIPE).
void NoteClosedOutput();

// The exit status of a session ended by signal: 128 + its number.
int InterruptedExitStatus(int signal);

// For the length of a close step on resource: a SIGINT or SIGQUIT after an earlier interrupt
// ends the process at once, saying that resource may still be in configuration mode.
class ClosingScope {
public:
    explicit ClosingScope(const std::string& resource);
    ~ClosingScope();
    ClosingScope(const ClosingScope&) = delete;
    ClosingScope& operator=(const ClosingScope&) = delete;
};

} // namespace cli
