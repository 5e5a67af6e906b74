// The manual page's section of the commands and the bash completion's tables, made from the
// command table at build time.
#pragma once

#include <string>

namespace cli {

// A help2man include file: "[COMMANDS]", then each command's description, usage, options and
// notes in roff.
std::string ManPageCommands();

// The completion script: each "@NAME@" of the template replaced by its words from the table
// (COMMANDS, OPTIONS_CASES, PROGRAM_VALUE_OPTIONS, PATH_OPTIONS, NO_VALUE_OPTIONS,
// NO_OPERAND_COMMANDS, FOLDER_FLAGS). False, with *problem, for a template that names another.
bool BashCompletion(const std::string& script, std::string* out, std::string* problem);

} // namespace cli
