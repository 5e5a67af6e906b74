#include "sheet_signals.h"

#include "sheet_signals_system.h"

#include <QApplication>
#include <QWidget>

namespace sheet_signals {

volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_step = kOpening;

const char* SecondSignalText(int step) {
    // The handler's words for the step that a second signal cuts, by Step.
    static constexpr const char* kSecondSignal[] = {
        "quillon: stopped by a second signal during the opening; the controller may still be in "
        "configuration mode\n",
        "quillon: stopped by a second signal while the sheets were shown; the controller may "
        "still be in configuration mode\n",
        "quillon: stopped by a second signal during a write; the controller may still be in "
        "configuration mode\n",
        "quillon: stopped by a second signal during the close step; the controller may still be "
        "in configuration mode\n",
    };
    return kSecondSignal[step];
}

} // namespace sheet_signals

namespace {

// How often the modal window on top is asked to close while a signal is being answered.
constexpr int kCloseIntervalMs = 50;
// How often what the module is doing is looked at, for the words of a second signal.
constexpr int kObserveIntervalMs = 100;

} // namespace

SheetSignals::SheetSignals() {
    sheet_signals::g_received = 0;
    sheet_signals::g_step = sheet_signals::kOpening;
    catcher_ = sheet_signals::Catch([this] { OnSignal(); });
    if (!catcher_) {
        return;
    }
    observer_.setInterval(kObserveIntervalMs);
    connect(&observer_, &QTimer::timeout, this, &SheetSignals::ObserveStep);
    observer_.start();
    closer_.setInterval(kCloseIntervalMs);
    connect(&closer_, &QTimer::timeout, this, &SheetSignals::CloseTopWindow);
}

SheetSignals::~SheetSignals() = default;

int SheetSignals::received() const {
    return sheet_signals::g_received;
}

void SheetSignals::OnSignal() {
    if (!closer_.isActive()) {
        closer_.start();
        if (onFirst_) {
            onFirst_(sheet_signals::g_received);
        }
        CloseTopWindow();
    }
}

void SheetSignals::ObserveStep() {
    using namespace sheet_signals;
    const QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) {
        g_step = g_step == kOpening ? kOpening : kCloseStep;
    } else {
        g_step = top->isVisible() && top->isEnabled() ? kSheets : kWrite;
    }
}

void SheetSignals::CloseTopWindow() {
    ObserveStep();
    if (sheet_signals::g_step != sheet_signals::kSheets) {
        return;
    }
    QApplication::activeModalWidget()->close();
    // A sheet under it comes up at the next turn; none left means the close step runs.
    ObserveStep();
}
