// Running a function when the process ends.
#pragma once

namespace platform {

// Registers handler to run at exit() and, where the C run-time has it, at quick_exit(). Exit
// handlers run in the reverse order of their registration; registering one again adds one more
// run of it. The Windows run-time of mingw-w64 has no quick_exit, so there only exit() runs it.
void RegisterExitHandler(void (*handler)());

} // namespace platform
