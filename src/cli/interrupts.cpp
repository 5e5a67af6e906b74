#include "cli/interrupts.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace cli {
namespace {

std::atomic<int> g_interrupt{0};
std::atomic<int> g_signalCount{0};
std::atomic<bool> g_closing{false};
// What a second SIGINT during the close step writes before the process ends; filled before
// g_closing is set, so the handler only reads it.
char g_closingMessage[512];
std::size_t g_closingMessageSize = 0;

void OnSignal(int signal) {
    if ((signal == SIGINT || signal == SIGQUIT) && g_closing.load() && g_interrupt.load() != 0) {
        // Only when it cannot wait: a reader that stopped reading must not keep the process.
        pollfd entry{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0) {
            [[maybe_unused]] const ssize_t written =
                ::write(STDERR_FILENO, g_closingMessage, g_closingMessageSize);
        }
        ::_exit(InterruptedExitStatus(signal));
    }
    int none = 0;
    g_interrupt.compare_exchange_strong(none, signal);
    g_signalCount.fetch_add(1);
}

} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a wait or a read of the controller goes on to its end.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

int Interrupted() {
    return g_interrupt.load();
}

int InterruptCount() {
    return g_signalCount.load();
}

void NoteClosedOutput() {
    int none = 0;
    g_interrupt.compare_exchange_strong(none, SIGPIPE);
}

int InterruptedExitStatus(int signal) {
    return 128 + signal;
}

ClosingScope::ClosingScope(const std::string& resource) {
    const std::string text = "\nquillon: interrupted again; " + resource +
                             " may still be in configuration mode: run quillon show on it, "
                             "or switch it off and on\n";
    g_closingMessageSize = std::min(text.size(), sizeof g_closingMessage);
    std::memcpy(g_closingMessage, text.data(), g_closingMessageSize);
    g_closing.store(true);
}

ClosingScope::~ClosingScope() {
    g_closing.store(false);
}

} // namespace cli
