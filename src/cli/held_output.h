// What a held output does with text it cannot write at once, by system: on POSIX the text waits
// in memory until the file polls writable; on Windows, where neither a pipe nor a console says
// how much it takes, a writer thread of its own writes it and only that thread ever waits.
#pragma once

#include <string_view>

namespace cli::held_output {

// The first hold begins; stdio has been flushed.
void Begin();

// Writes text to the file descriptor fd (1 or 2) in order after what came before, never waiting.
void Put(int fd, std::string_view text);

// The last hold ends: everything put goes out, waiting as long as that takes.
void End();

} // namespace cli::held_output
