// What the interrupt handlers of each system share: the first interrupt noted, how many came,
// and whether one arrives during a close step that an earlier one began, when the process ends
// at once with the closing message. Safe to call from a signal handler.
#pragma once

#include <string_view>

namespace cli::interrupt_note {

// Notes signal; true when the process must end at once (interruptsClose: a signal that ends a
// close step under way after an earlier interrupt).
bool Note(int signal, bool interruptsClose);

// What a process ended during its close step writes on standard error.
std::string_view ClosingMessage();

} // namespace cli::interrupt_note
