// quillon info: the VISA library this build binds, what it lacks, who made it, and every
// GPIB-VXI instrument it lists with its identification and the revision gate's verdict.
#pragma once

#include "cli/commands.h"

#include <string>

namespace cli {

// 0 when the library is usable (whatever the instruments answer), 1 when it is missing or
// lacks a function. boundTo: the file the library's name was made to resolve to, when one was
// chosen (quillon --visa-library), shown as such.
int Info(const CommandIo& io, const std::string& boundTo = {});

} // namespace cli
