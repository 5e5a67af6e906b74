#include "sheet_signals.h"

#include <QApplication>
#include <QWidget>

namespace module_host {

namespace {

// How often the modal window on top is asked to close while a signal is being answered.
constexpr int kCloseIntervalMs = 50;
// How often what the module is doing is looked at, for the words of a second signal.
constexpr int kObserveIntervalMs = 100;

} // namespace

SheetSignals::SheetSignals() : catch_([this] { OnFirst(); }) {
    observer_.setInterval(kObserveIntervalMs);
    connect(&observer_, &QTimer::timeout, this, &SheetSignals::ObserveStep);
    observer_.start();
    closer_.setInterval(kCloseIntervalMs);
    connect(&closer_, &QTimer::timeout, this, &SheetSignals::CloseTopWindow);
}

void SheetSignals::OnFirst() {
    if (closer_.isActive()) {
        return;
    }
    closer_.start();
    if (onFirst_) {
        onFirst_(catch_.received());
    }
    CloseTopWindow();
}

void SheetSignals::ObserveStep() {
    const QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr) {
        step_ = step_ == SheetStep::Opening ? SheetStep::Opening : SheetStep::CloseStep;
    } else {
        step_ = top->isVisible() && top->isEnabled() ? SheetStep::Sheets : SheetStep::Write;
    }
    catch_.SetStep(step_);
}

void SheetSignals::CloseTopWindow() {
    ObserveStep();
    if (step_ != SheetStep::Sheets) {
        return;
    }
    QApplication::activeModalWidget()->close();
    // A sheet under it comes up at the next turn; none left means the close step runs.
    ObserveStep();
}

} // namespace module_host
