#include "cli/interrupts.h"

#include "cli/interrupt_note.h"
#include "platform/child_process.h"

#include <csignal>

#include <windows.h>

namespace cli {
namespace {

// The console's events as the signals they stand for on POSIX, by their POSIX numbers, so that
// the exit statuses are the same: Ctrl+C as SIGINT, Ctrl+Break as SIGQUIT, the console closed,
// log-off and shut-down as SIGHUP and SIGTERM.
int SignalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return 3;
    case CTRL_CLOSE_EVENT:
        return 1;
    default:
        return SIGTERM;
    }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = SignalOf(event);
    if (interrupt_note::Note(signal, event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
        const std::string_view message = interrupt_note::ClosingMessage();
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(),
                  static_cast<DWORD>(message.size()), &written, nullptr);
        ExitProcess(static_cast<UINT>(InterruptedExitStatus(signal)));
    }
    return TRUE;
}

// The end request of a parent without our console (the window): as a Ctrl+Break.
void OnEndRequest() {
    OnConsoleEvent(CTRL_BREAK_EVENT);
}

} // namespace

void CatchInterrupts() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    platform::WatchForEndRequest(OnEndRequest);
}

} // namespace cli
