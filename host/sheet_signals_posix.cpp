/*
 * Turns a signal into a call in the toolkit's loop. Catch opens the pipe first and then builds the
 * Catcher, which watches the read end and installs the handler last. The handler and the loop meet
 * in g_pipe and g_received: the first signal stores its number and wakes the notifier, and a later
 * one finds the number set and ends the process.
 */
#include "sheet_signals_system.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sheet_signals {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

int g_pipe[2] = {-1, -1};

void OnSignal(int number) {
    if (g_received != 0) {
        // Only async-signal-safe calls here, and no write that could wait for its reader.
        const char* text = SecondSignalText(g_step);
        pollfd entry{STDERR_FILENO, POLLOUT, 0};
        if (poll(&entry, 1, 0) == 1 && (entry.revents & POLLOUT) != 0) {
            const ssize_t written = write(STDERR_FILENO, text, strlen(text));
            static_cast<void>(written);
        }
        // _exit runs no destructors or exit handlers, which are not safe inside a signal handler;
        // SIGINT (2) gives status 130.
        _exit(128 + number);
    }
    g_received = number;
    const char byte = static_cast<char>(number);
    // write may change errno, which the interrupted code may be about to read.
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

// The handler writes a byte to a pipe whose other end the loop watches.
class Catcher : public QObject {
public:
    explicit Catcher(std::function<void()> inLoop)
        : notifier_(g_pipe[0], QSocketNotifier::Read), inLoop_(std::move(inLoop)) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            // The read end does not block, so an empty pipe ends the loop with -1.
            while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
            }
            inLoop_();
        });
        Handle(OnSignal);
    }
    ~Catcher() override {
        // The default actions come back before the pipe closes, so that a later signal does not
        // reach a handler whose pipe is gone.
        Handle(SIG_DFL);
        notifier_.setEnabled(false);
        for (int& fd : g_pipe) {
            close(fd);
            fd = -1;
        }
    }
    Catcher(const Catcher&) = delete;
    Catcher& operator=(const Catcher&) = delete;

private:
    QSocketNotifier notifier_;
    std::function<void()> inLoop_;
};

} // namespace

std::unique_ptr<QObject> Catch(std::function<void()> inLoop) {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return nullptr;
    }
    return std::make_unique<Catcher>(std::move(inLoop));
}

} // namespace sheet_signals
