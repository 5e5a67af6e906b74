// The platform's half of SheetSignals: catching the endings the system sends the process (the
// POSIX signals, in sheet_signals_posix.cpp) and waking the toolkit's loop for the first. The
// build chooses the file for its platform; the rest of SheetSignals is the same everywhere.
#pragma once

#include <functional>
#include <memory>

namespace module_host {

// What the module is doing, as its windows show it: no sheet yet (the opening), a sheet that
// takes input, one that takes none (a write), the sheets gone (the close step).
enum class SheetStep : int { Opening, Sheets, Write, CloseStep };

// The words on standard error when a second ending cuts a step, by SheetStep; a plain table, so
// that a signal handler may read it.
inline constexpr const char* kSecondEndingWords[] = {
    "quillon: stopped by a second signal during the opening; the controller may still be in "
    "configuration mode\n",
    "quillon: stopped by a second signal while the sheets were shown; the controller may still "
    "be in configuration mode\n",
    "quillon: stopped by a second signal during a write; the controller may still be in "
    "configuration mode\n",
    "quillon: stopped by a second signal during the close step; the controller may still be in "
    "configuration mode\n",
};

// For its lifetime (one at a time, needs the QApplication): the first ending is noted and
// `first` runs once in the loop; a second ends the process at once with 128 + its number,
// saying which step it cut (the last SetStep) on standard error. Afterwards the system's
// default answers again.
class EndingCatch {
public:
    explicit EndingCatch(std::function<void()> first);
    ~EndingCatch();
    EndingCatch(const EndingCatch&) = delete;
    EndingCatch& operator=(const EndingCatch&) = delete;

    // The first ending's number (the signal), 0 before one.
    int received() const;
    // What a second ending would cut.
    void SetStep(SheetStep step);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace module_host
