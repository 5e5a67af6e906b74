// The program's words read by a parser made from the command table: the options before the
// command, the command, and its own options; what is left are the command's operands.
#pragma once

#include "cli/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ParsedLine {
    std::optional<int> exitStatus;       // the help was printed or the words refused: end with it
    const Command* command = nullptr;    // none: the Quillon window
    std::vector<std::string> words = {}; // the command's operand words, its options taken out
};

// Sets *options from the words; the help and a refusal are printed here.
ParsedLine ParseCommandLine(int argc, char** argv, Options* options);

} // namespace cli
