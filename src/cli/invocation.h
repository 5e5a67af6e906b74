// What a command of the command line is run with: where it writes, the operands its words
// gave, the options set and the VISA library bound.
#pragma once

#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/field_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A command's operands in the order it takes them.
struct Operands {
    std::vector<Target> targets;
    std::vector<std::string> files;
    std::vector<FieldSetting> settings; // set: NAME=VALUE, after the targets
    std::vector<std::uint32_t> keys;    // gpib-intf: the interface's KEY
};

struct Invocation {
    const CommandIo& io;
    const Operands& operands;
    const Options& options;
    std::string visaLibrary; // the file bound in place of the built-in name; empty: none
};

} // namespace cli
