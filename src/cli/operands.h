// A command's operand words read as its declaration lists them: targets, controllers, files and
// folders, and set's NAME=VALUE words at the end.
#pragma once

#include "cli/command_table.h"
#include "cli/invocation.h"

#include <string>
#include <vector>

namespace cli {

// Takes the trailing NAME=VALUE words (a name may hold blanks and slashes) into settings.
void TakeSettings(std::vector<std::string>& words, std::vector<FieldSetting>* settings);

// Reads words as list says; false, with *problem, for a word missing, wrong or left over.
bool TakeOperands(std::vector<std::string> words, const OperandList& list, Operands* operands,
                  std::string* problem);

} // namespace cli
