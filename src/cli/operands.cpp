/*
 * Turns a command's words into typed operands by consuming them from the front, guided by the
 * command's OperandList. TakeOperands picks the kind for each step and TakeOperand passes the
 * words to the matching reader, which removes what it used or sets problem. TakeSettings works
 * from the other end, stripping NAME=VALUE words.
 */
#include "cli/operands.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace cli {
namespace {

bool TakePath(std::vector<std::string>& words, const char* what, Operands* operands,
              std::string* problem) {
    // A leading dash marks an option, so a path such as -x is refused.
    if (words.empty() || words[0].empty() || words[0][0] == '-') {
        *problem =
            words.empty() ? std::string("a ") + what + " is missing" : "unknown option " + words[0];
        return false;
    }
    operands->files.push_back(words[0]);
    words.erase(words.begin());
    return true;
}

bool TakeKey(std::vector<std::string>& words, Operands* operands, std::string* problem) {
    const std::optional<std::uint32_t> key =
        words.empty() ? std::nullopt : ParseNumber(words[0], 0xFFFFFFFF);
    if (!key) {
        *problem = "KEY must be a number from 0 to 4294967295";
        return false;
    }
    operands->keys.push_back(*key);
    words.erase(words.begin());
    return true;
}

bool TakeOperand(std::vector<std::string>& words, OperandKind kind, Operands* operands,
                 std::string* problem) {
    switch (kind) {
    case OperandKind::File:
        return TakePath(words, "FILE", operands, problem);
    case OperandKind::Key:
        return TakeKey(words, operands, problem);
    case OperandKind::Folder:
        return TakePath(words, "FOLDER", operands, problem);
    case OperandKind::Target:
    case OperandKind::Controller:
        break;
    }
    Target target;
    if (!TakeTarget(words, &target, problem, kind == OperandKind::Target)) {
        return false;
    }
    operands->targets.push_back(target);
    return true;
}

} // namespace

void TakeSettings(std::vector<std::string>& words, std::vector<FieldSetting>* settings) {
    // Stops at the first word from the end that is no setting. Inserting at the front restores the
    // typed order, and only the first = splits, so A=b=c gives A and b=c.
    while (!words.empty() && words.back().find('=') != std::string::npos &&
           words.back()[0] != '-') {
        const std::string& word = words.back();
        const std::size_t at = word.find('=');
        settings->insert(settings->begin(), {word.substr(0, at), word.substr(at + 1)});
        words.pop_back();
    }
}

bool TakeOperands(std::vector<std::string> words, const OperandList& list, Operands* operands,
                  std::string* problem) {
    const std::vector<OperandKind>& kinds = list.kinds;
    // Each listed kind is read once even when the words have run out, so a missing operand is
    // reported. With repeatsLast the index stays on the last kind: one File kind and three paths
    // give three files. Such a list needs at least one kind.
    for (std::size_t i = 0; i < kinds.size() || (list.repeatsLast && !words.empty()); ++i) {
        if (!TakeOperand(words, kinds[std::min(i, kinds.size() - 1)], operands, problem)) {
            return false;
        }
    }
    if (!words.empty()) {
        *problem = "unexpected " + words[0];
        return false;
    }
    return true;
}

} // namespace cli
