// The console's events stand for the signals, by their POSIX numbers so that the exit statuses
// are the same: Ctrl+C SIGINT, Ctrl+Break SIGQUIT, the console closed SIGHUP, log-off and
// shut-down SIGTERM. The system calls the handler on a thread of its own for each event; after
// the console closed, log-off or shut-down it ends the process when the handler returns, so the
// handler keeps the process until the session's own end (its close step run) ends it, within the
// few seconds the system gives. A program that has loaded user32, as quillon has, hears of log-off
// and shut-down only through a window: a hidden one on a thread of its own takes them, and
// WM_CLOSE (taskkill without /F) as SIGTERM.
#include "cli/interrupts.h"

#include "cli/interrupt_note.h"
#include "platform/child_process.h"

#include <csignal>
#include <string_view>

#include <windows.h>

namespace cli {
namespace {

constexpr int kHangUp = 1;
constexpr int kQuit = 3;

struct ConsoleEvent {
    DWORD event;
    int signal;
    bool cutsCloseStep; // a second one during the close step ends the process at once
    bool endsOnReturn;  // the system ends the process when the handler returns
};

constexpr ConsoleEvent kConsoleEvents[] = {
    {CTRL_C_EVENT, SIGINT, true, false},         {CTRL_BREAK_EVENT, kQuit, true, false},
    {CTRL_CLOSE_EVENT, kHangUp, false, true},    {CTRL_LOGOFF_EVENT, SIGTERM, false, true},
    {CTRL_SHUTDOWN_EVENT, SIGTERM, false, true},
};

// How long the closing message may take to go out before the process ends without it.
constexpr DWORD kClosingMessageWaitMs = 500;

DWORD WINAPI WriteClosingMessage(void* /*unused*/) {
    const std::string_view message = interrupt_note::ClosingMessage();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
              &written, nullptr);
    return 0;
}

// Ends the process at once, as _exit does on POSIX; a console held by a selection or a pipe
// nobody reads must not keep it, so the message goes out from a thread that is waited for only
// a moment.
[[noreturn]] void EndNow(int signal) {
    HANDLE writer = CreateThread(nullptr, 0, WriteClosingMessage, nullptr, 0, nullptr);
    if (writer != nullptr) {
        WaitForSingleObject(writer, kClosingMessageWaitMs);
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(InterruptedExitStatus(signal)));
    ExitProcess(static_cast<UINT>(InterruptedExitStatus(signal)));
}

// Holds the calling thread until the session's end ends the process.
[[noreturn]] void WaitForTheEnd() {
    for (;;) {
        Sleep(INFINITE);
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    for (const ConsoleEvent& known : kConsoleEvents) {
        if (known.event != event) {
            continue;
        }
        if (interrupt_note::Note(known.signal, known.cutsCloseStep)) {
            EndNow(known.signal);
        }
        if (known.endsOnReturn) {
            WaitForTheEnd();
        }
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK OnSessionMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        // The session ends its step and runs its close step; the system is asked to wait for
        // it, and says why to the user who ends the session.
        interrupt_note::Note(SIGTERM, false);
        ShutdownBlockReasonCreate(window, L"Quillon is taking a controller out of "
                                          L"configuration mode");
        return FALSE;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            // Ended all the same: the process ends when this returns.
            interrupt_note::Note(SIGTERM, false);
            WaitForTheEnd();
        }
        return 0;
    case WM_CLOSE:
        interrupt_note::Note(SIGTERM, false);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The hidden window's thread; it ends at once where windows cannot be made (no desktop).
DWORD WINAPI RunSessionWindow(void* /*unused*/) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = OnSessionMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillonSessionEnd";
    if (RegisterClassW(&windowClass) == 0) {
        return 1;
    }
    // A top-level window, never shown: a message-only window hears no session's end.
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"quillon", WS_POPUP, 0, 0, 0,
                                        0, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

// The end request of a parent without our console (the window): as a Ctrl+Break.
void OnEndRequest() {
    OnConsoleEvent(CTRL_BREAK_EVENT);
}

} // namespace

void CatchInterrupts() {
    // Ctrl+C stays ignored where the parent asked for it (a child of its own process group, whose
    // parent passes the interrupts on itself).
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    platform::WatchForEndRequest(OnEndRequest);
    HANDLE thread = CreateThread(nullptr, 0, RunSessionWindow, nullptr, 0, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
    }
}

} // namespace cli
