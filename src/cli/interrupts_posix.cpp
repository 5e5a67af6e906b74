#include "cli/interrupts.h"

#include "cli/interrupt_note.h"

#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace cli {
namespace {

void OnSignal(int signal) {
    if (interrupt_note::Note(signal, signal == SIGINT || signal == SIGQUIT)) {
        // Only when it cannot wait: a reader that stopped reading must not keep the process.
        pollfd entry{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0) {
            const std::string_view message = interrupt_note::ClosingMessage();
            [[maybe_unused]] const ssize_t written =
                ::write(STDERR_FILENO, message.data(), message.size());
        }
        ::_exit(InterruptedExitStatus(signal));
    }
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

} // namespace cli
