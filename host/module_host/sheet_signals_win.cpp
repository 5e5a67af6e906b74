// The endings on Windows, by the POSIX numbers of the signals they stand for, so that the exit
// statuses are the same: the console's Ctrl+C (SIGINT), Ctrl+Break (SIGQUIT), its window closed
// (SIGHUP), log-off and shut-down (SIGTERM), heard by a console handler on a thread the system
// starts for each; and the session's end as the toolkit's windows hear it (WM_QUERYENDSESSION),
// which a program with windows gets instead of the console's log-off and shut-down.
#include "ending_catch.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include <windows.h>

namespace module_host {

namespace {

constexpr int kHangUp = 1;
constexpr int kQuit = 3;

struct ConsoleEvent {
    DWORD event;
    int signal;
    bool endsOnReturn; // the system ends the process when the handler returns
};

constexpr ConsoleEvent kConsoleEvents[] = {
    {CTRL_C_EVENT, SIGINT, false},        {CTRL_BREAK_EVENT, kQuit, false},
    {CTRL_CLOSE_EVENT, kHangUp, true},    {CTRL_LOGOFF_EVENT, SIGTERM, true},
    {CTRL_SHUTDOWN_EVENT, SIGTERM, true},
};

// How long the words of a second ending may take to go out before the process ends without them.
constexpr DWORD kWordsWaitMs = 500;

std::atomic<int> g_received{0};
std::atomic<int> g_step{static_cast<int>(SheetStep::Opening)};
// The catch in force and what runs in the loop for the first ending; guarded, as the handler's
// thread reads them while the catch may be going.
std::mutex g_mutex;
QObject* g_receiver = nullptr;
const std::function<void()>* g_first = nullptr;

DWORD WINAPI WriteWords(void* /*unused*/) {
    const char* text = kSecondEndingWords[g_step.load()];
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written,
              nullptr);
    return 0;
}

// A second ending: the process ends at once, its words written by a thread that is waited for
// only a moment, so that a console held by a selection or a pipe nobody reads cannot keep it.
[[noreturn]] void EndNow(int signal) {
    HANDLE writer = CreateThread(nullptr, 0, WriteWords, nullptr, 0, nullptr);
    if (writer != nullptr) {
        WaitForSingleObject(writer, kWordsWaitMs);
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + signal));
    ExitProcess(static_cast<UINT>(128 + signal));
}

// Notes the ending; the first is answered in the loop. False for a second one.
bool NoteFirst(int signal) {
    int none = 0;
    if (!g_received.compare_exchange_strong(none, signal)) {
        return false;
    }
    const std::lock_guard lock(g_mutex);
    if (g_receiver != nullptr) {
        const std::function<void()>* first = g_first;
        QMetaObject::invokeMethod(
            g_receiver, [first] { (*first)(); }, Qt::QueuedConnection);
    }
    return true;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    for (const ConsoleEvent& known : kConsoleEvents) {
        if (known.event != event) {
            continue;
        }
        if (!NoteFirst(known.signal)) {
            EndNow(known.signal);
        }
        // After these the system ends the process as soon as the handler returns: held here
        // until the module's close step has run and the process ends by itself.
        if (known.endsOnReturn) {
            for (;;) {
                Sleep(INFINITE);
            }
        }
        return TRUE;
    }
    return FALSE;
}

// The session's end: the first ending as SIGTERM, and the system asked to wait, with a reason
// the user sees, until the close step has run and the process has ended by itself. An end that
// the user forces all the same is not refused.
class SessionEndFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_QUERYENDSESSION) {
            return false;
        }
        NoteFirst(SIGTERM);
        ShutdownBlockReasonCreate(msg->hwnd,
                                  L"Quillon is taking a controller out of configuration mode");
        *result = FALSE;
        return true;
    }
};

} // namespace

struct EndingCatch::State {
    std::function<void()> first;
    QObject receiver;
    SessionEndFilter filter;
};

EndingCatch::EndingCatch(std::function<void()> first) : state_(std::make_unique<State>()) {
    g_received = 0;
    g_step = static_cast<int>(SheetStep::Opening);
    state_->first = std::move(first);
    {
        const std::lock_guard lock(g_mutex);
        g_receiver = &state_->receiver;
        g_first = &state_->first;
    }
    QCoreApplication::instance()->installNativeEventFilter(&state_->filter);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

EndingCatch::~EndingCatch() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    QCoreApplication::instance()->removeNativeEventFilter(&state_->filter);
    const std::lock_guard lock(g_mutex);
    g_receiver = nullptr;
    g_first = nullptr;
}

int EndingCatch::received() const {
    return g_received.load();
}

void EndingCatch::SetStep(SheetStep step) {
    g_step = static_cast<int>(step);
}

} // namespace module_host
