// The endings on POSIX: SIGTERM, SIGINT, SIGHUP and SIGQUIT, caught by a handler that writes to
// a pipe the loop watches.
#include "ending_catch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace module_host {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;
// The step a second signal cuts, as a SheetStep; read by the handler.
volatile std::sig_atomic_t g_step = static_cast<int>(SheetStep::Opening);

void OnSignal(int number) {
    if (g_received != 0) {
        // Only async-signal-safe calls here, and no write that could wait for its reader.
        const char* text = kSecondEndingWords[g_step];
        pollfd entry{STDERR_FILENO, POLLOUT, 0};
        if (poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0) {
            const ssize_t written = write(STDERR_FILENO, text, strlen(text));
            static_cast<void>(written);
        }
        _exit(128 + number);
    }
    g_received = number;
    const char byte = static_cast<char>(number);
    const int saved = errno;
    const ssize_t written = write(g_pipe[1], &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

void Handle(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) {
        sigaction(number, &action, nullptr);
    }
}

} // namespace

struct EndingCatch::State {
    std::unique_ptr<QSocketNotifier> notifier;
};

EndingCatch::EndingCatch(std::function<void()> first) : state_(std::make_unique<State>()) {
    g_received = 0;
    g_step = static_cast<int>(SheetStep::Opening);
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    state_->notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(state_->notifier.get(), &QSocketNotifier::activated,
                     [first = std::move(first)] {
                         char bytes[16];
                         while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
                         }
                         first();
                     });
    Handle(OnSignal);
}

EndingCatch::~EndingCatch() {
    Handle(SIG_DFL);
    state_->notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

int EndingCatch::received() const {
    return g_received;
}

void EndingCatch::SetStep(SheetStep step) {
    g_step = static_cast<int>(step);
}

} // namespace module_host
