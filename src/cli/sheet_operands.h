// The operands of the sheets' commands: gpib-vxi BOARD LA or --resource NAME, gpib-intf KEY.
#pragma once

#include "cli/command_table.h"
#include "cli/commands.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// What the sheets are called for: a controller, or the GPIB interface key.
struct SheetOperands {
    bool interface = false;
    Target controller;
    std::uint32_t key = 0;
};

// Reads the words after gpib-vxi or gpib-intf; false, with *problem, for anything else.
bool TakeSheetOperands(const Command& command, std::vector<std::string> words,
                       SheetOperands* operands, std::string* problem);

} // namespace cli
