// The help's words made from the command table: the overview under quillon --help, each
// command's usage line and the notes under its own --help.
#pragma once

#include "cli/command_table.h"

#include <string>
#include <vector>

namespace cli {

// Says problem with the way to the help on standard error; returns the exit status of bad
// arguments.
int UsageProblem(const std::string& problem);

// text broken into lines of at most 78 characters at its blanks.
std::string Wrapped(const std::string& text);

// "quillon [--module PATH] gpib-vxi BOARD LA | --resource NAME", "quillon show TARGET [OPTIONS]".
std::string CommandUsage(const Command& command);
// What a command's --help says below its options, a paragraph each: what a TARGET is, where it
// takes one, and its exit statuses.
std::vector<std::string> CommandNoteParagraphs(const Command& command);
// Those paragraphs wrapped, a line between them.
std::string CommandNotes(const Command& command);
// Below the program's options and commands: the window, every way of calling every command,
// and what the commands share.
std::string ProgramOverview();

} // namespace cli
