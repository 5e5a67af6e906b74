// SIGTERM, SIGINT, SIGHUP and SIGQUIT while the sheets run: an event in the toolkit's loop rather
// than the end of the process, so that the module's own Cancel path, and with it its close step,
// still runs.
#pragma once

#include "ending_catch.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace module_host {

// For its lifetime (needs the QApplication): the first of the four signals closes the modal
// window on top as its close button would (a sheet: Cancel), again and again until none is
// left, but never one that takes no input: while the module waits for the controller (the
// opening, a write, the close step) its windows are disabled, and the wait runs to its end. A
// second signal ends the process at once with 128 + the signal, saying on standard error which
// step it cut (the opening, a write, the close step) and that the controller may still be in
// configuration mode.
class SheetSignals : public QObject {
public:
    SheetSignals();
    ~SheetSignals() override = default;
    SheetSignals(const SheetSignals&) = delete;
    SheetSignals& operator=(const SheetSignals&) = delete;

    // The first signal received, 0 for none.
    int received() const { return catch_.received(); }
    // Called with the first signal, in the loop, before the modal window on top is closed: the
    // Quillon window passes it on to the operations it runs and closes once they have ended.
    void SetOnFirst(std::function<void(int)> onFirst) { onFirst_ = std::move(onFirst); }

private:
    void OnFirst();
    void CloseTopWindow();
    void ObserveStep();

    SheetStep step_ = SheetStep::Opening;
    QTimer closer_;
    QTimer observer_;
    std::function<void(int)> onFirst_;
    // Last, so that it stops catching before the timers go.
    EndingCatch catch_;
};

} // namespace module_host
