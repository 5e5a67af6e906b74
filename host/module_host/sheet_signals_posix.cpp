#include "sheet_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
// How often the modal window on top is asked to close while a signal is being answered.
constexpr int kCloseIntervalMs = 50;
// How often what the module is doing is looked at, for the words of a second signal.
constexpr int kObserveIntervalMs = 100;

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_received = 0;

// What the module was doing, as the windows show it: no sheet yet (the opening), a sheet that
// takes no input (a write), the sheets gone (the close step). Read by the handler.
enum Step : int { kOpening, kSheets, kWrite, kCloseStep };
volatile std::sig_atomic_t g_step = kOpening;

// The handler's words for the step that a second signal cuts, by Step.
constexpr const char* kSecondSignal[] = {
    "quillon: stopped by a second signal during the opening; the controller may still be in "
    "configuration mode\n",
    "quillon: stopped by a second signal while the sheets were shown; the controller may still "
    "be in configuration mode\n",
    "quillon: stopped by a second signal during a write; the controller may still be in "
    "configuration mode\n",
    "quillon: stopped by a second signal during the close step; the controller may still be in "
    "configuration mode\n",
};

void OnSignal(int number) {
    if (g_received != 0) {
        // Only async-signal-safe calls here, and no write that could wait for its reader.
        const char* text = kSecondSignal[g_step];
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

SheetSignals::SheetSignals() {
    g_received = 0;
    g_step = kOpening;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SheetSignals::OnSignal);
    observer_.setInterval(kObserveIntervalMs);
    connect(&observer_, &QTimer::timeout, this, &SheetSignals::ObserveStep);
    observer_.start();
    closer_.setInterval(kCloseIntervalMs);
    connect(&closer_, &QTimer::timeout, this, &SheetSignals::CloseTopWindow);
    Handle(::OnSignal);
}

SheetSignals::~SheetSignals() {
    Handle(SIG_DFL);
    notifier_.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

int SheetSignals::received() const {
    return g_received;
}

void SheetSignals::OnSignal() {
    char bytes[16];
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!closer_.isActive()) {
        closer_.start();
        if (onFirst_) {
            onFirst_(g_received);
        }
        CloseTopWindow();
    }
}

void SheetSignals::ObserveStep() {
    const QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) {
        g_step = g_step == kOpening ? kOpening : kCloseStep;
    } else {
        g_step = top->isVisible() && top->isEnabled() ? kSheets : kWrite;
    }
}

void SheetSignals::CloseTopWindow() {
    ObserveStep();
    if (g_step != kSheets) {
        return;
    }
    QApplication::activeModalWidget()->close();
    // A sheet under it comes up at the next turn; none left means the close step runs.
    ObserveStep();
}
