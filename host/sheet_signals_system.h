// What the sheets' signal handling needs from the operating system: the four signals (on
// Windows the console's events) caught, the first passed on to the toolkit's loop, a second
// one ending the process at once with words for the step it cut.
#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>

namespace sheet_signals {

// What the module was doing, as the windows show it: no sheet yet (the opening), a sheet that
// takes no input (a write), the sheets gone (the close step). Read by the handlers.
enum Step : int { kOpening, kSheets, kWrite, kCloseStep };

// Shared with the handlers: the first signal received (0: none) and the step under way.
extern volatile std::sig_atomic_t g_received;
extern volatile std::sig_atomic_t g_step;

// What a second signal writes on standard error before the process ends, by Step.
const char* SecondSignalText(int step);

// Catches the signals until the object returned is destroyed; the first one sets g_received
// and calls inLoop in the toolkit's loop, a second one ends the process with 128 + its number.
// Null when they cannot be caught.
std::unique_ptr<QObject> Catch(std::function<void()> inLoop);

} // namespace sheet_signals
