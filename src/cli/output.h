// Standard output and standard error that never keep a signal waiting while a controller is in
// configuration mode: a reader that stops reading (a full pipe, a terminal held with Ctrl-S)
// would otherwise block a write, and with it the end of the step under way and the close step.
// While an OutputHold lives, what cannot be written at once waits in memory, in order, and goes
// out when the last hold ends, after the close step.
#pragma once

#include <cstdio>
#include <string_view>

namespace cli {

// Writes text to stream (stdout or stderr): at once without a hold, else as far as the file
// takes it without waiting. A reader that has gone counts as an interrupt (NoteClosedOutput).
void Write(std::FILE* stream, std::string_view text);

// Flushes stream; without a hold it may wait, with one it never does.
void Flush(std::FILE* stream);

class OutputHold {
public:
    OutputHold();  // flushes what stdio holds, so that nothing written before is overtaken
    ~OutputHold(); // the last one writes what waited, waiting as long as it takes
    OutputHold(const OutputHold&) = delete;
    OutputHold& operator=(const OutputHold&) = delete;
};

} // namespace cli
