// backup --all FOLDER: every configurable controller the VISA library lists, one file each.
#pragma once

#include "cli/invocation.h"

namespace cli {

// The folder is the command's file operand.
int BackupAll(const Invocation& c);

} // namespace cli
