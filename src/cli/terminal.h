// What the output needs to know of the file a stream writes to: whether it is a terminal (a
// console on Windows), how wide, and whether a write to it can go out now without waiting.
// POSIX: isatty, TIOCGWINSZ and poll; Windows: the console's screen buffer.
#pragma once

#include <cstdio>

namespace cli::terminal {

// True when stream writes to a terminal, where a line can be redrawn in place.
bool IsTerminal(std::FILE* stream);

// The terminal's width in columns; 0 when stream is no terminal or it does not say.
int Columns(std::FILE* stream);

// Whether a write of a few hundred bytes to the file descriptor fd goes out without waiting
// (or fails at once).
bool Writable(int fd);

} // namespace cli::terminal
