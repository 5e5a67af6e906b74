#include "cli/sheet_operands.h"

#include "cli/operands.h"

namespace cli {

bool TakeSheetOperands(const Command& command, std::vector<std::string> words,
                       SheetOperands* operands, std::string* problem) {
    const bool interface = command.operands.kinds.front() == OperandKind::Key;
    // BOARD LA read as a target of the other commands is: after the command's name.
    if (!interface && (words.empty() || words[0] != "--resource")) {
        words.insert(words.begin(), command.name);
    }
    Operands taken;
    if (!TakeOperands(words, command.operands, &taken, problem)) {
        // One sentence of what the command takes, whatever was wrong.
        *problem = std::string(command.name) + " takes " +
                   (interface ? "one KEY; KEY must be a number from 0 to 4294967295"
                              : "BOARD LA, numbers from 0 to 255, or --resource NAME");
        return false;
    }
    operands->interface = interface;
    operands->key = taken.keys.empty() ? 0 : taken.keys[0];
    operands->controller = taken.targets.empty() ? Target{} : taken.targets[0];
    return true;
}

} // namespace cli
