// What each command of the command line does with its operands: one session on a controller,
// or, given more controllers than that, one child process a controller.
#pragma once

#include "cli/invocation.h"

namespace cli {

int RunInfo(const Invocation& c);
int RunShow(const Invocation& c);
int RunBackup(const Invocation& c);
int RunRestore(const Invocation& c);
int RunSet(const Invocation& c);
int RunApply(const Invocation& c);
int RunDiff(const Invocation& c);

} // namespace cli
