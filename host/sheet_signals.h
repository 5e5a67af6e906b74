// SIGTERM, SIGINT, SIGHUP and SIGQUIT (on Windows the console's Ctrl+C, Ctrl+Break, close,
// log-off and shut-down) while the sheets run: an event in the toolkit's loop rather
// than the end of the process, so that the module's own Cancel path, and with it its close step,
// still runs.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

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
    ~SheetSignals() override;
    SheetSignals(const SheetSignals&) = delete;
    SheetSignals& operator=(const SheetSignals&) = delete;

    // The first signal received, 0 for none.
    int received() const;
    // Called with the first signal, in the loop, before the modal window on top is closed: the
    // Quillon window passes it on to the operations it runs and closes once they have ended.
    void SetOnFirst(std::function<void(int)> onFirst) { onFirst_ = std::move(onFirst); }

private:
    void OnSignal();
    void CloseTopWindow();
    void ObserveStep();

    std::unique_ptr<QObject> catcher_; // the system's part (sheet_signals_system.h)
    QTimer closer_;
    QTimer observer_;
    std::function<void(int)> onFirst_;
};
