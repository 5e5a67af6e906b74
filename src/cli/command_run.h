// Runs a command of the command line: its operands read, interrupts caught, the progress and the
// link's messages on standard error, and with --json the document of what was done.
#pragma once

#include "cli/command_table.h"

#include <string>
#include <vector>

namespace cli {

// words: the command's operand words; visaLibrary: the file bound in place of the built-in
// name (empty: none). Returns the exit status.
int RunCommand(const Command& command, std::vector<std::string> words, const Options& options,
               const std::string& visaLibrary);

} // namespace cli
