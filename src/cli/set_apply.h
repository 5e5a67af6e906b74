// set and apply: settings by name, from the command's words or from a settings file, checked
// for names and values before any controller is opened, then planned and written.
#pragma once

#include "cli/invocation.h"

#include <string>

namespace cli {

// command is "set" or "apply"; file the settings file (apply) or empty (set: the settings are
// among the operands).
int SetOrApply(const Invocation& c, const std::string& command, const std::string& file);

} // namespace cli
