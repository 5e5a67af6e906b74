#include "sheet_signals_system.h"

#include <QMetaObject>

#include <cstring>

#include <windows.h>

namespace sheet_signals {
namespace {

// The catcher in force: the handler, on a thread of the system's, queues the call into its loop.
QObject* g_catcher = nullptr;
std::function<void()>* g_inLoop = nullptr;

// The console's events by the POSIX numbers of the signals they stand for: Ctrl+C SIGINT,
// Ctrl+Break SIGQUIT, the console closed SIGHUP, log-off and shut-down SIGTERM.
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

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int number = SignalOf(event);
    if (g_received != 0) {
        const char* text = SecondSignalText(g_step);
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)),
                  &written, nullptr);
        ExitProcess(static_cast<UINT>(128 + number));
    }
    g_received = number;
    QMetaObject::invokeMethod(
        g_catcher, [] { (*g_inLoop)(); }, Qt::QueuedConnection);
    return TRUE;
}

class Catcher : public QObject {
public:
    explicit Catcher(std::function<void()> inLoop) : inLoop_(std::move(inLoop)) {
        g_inLoop = &inLoop_;
        g_catcher = this;
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
    ~Catcher() override {
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
        g_catcher = nullptr;
        g_inLoop = nullptr;
    }
    Catcher(const Catcher&) = delete;
    Catcher& operator=(const Catcher&) = delete;

private:
    std::function<void()> inLoop_;
};

} // namespace

std::unique_ptr<QObject> Catch(std::function<void()> inLoop) {
    return std::make_unique<Catcher>(std::move(inLoop));
}

} // namespace sheet_signals
