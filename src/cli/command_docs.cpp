/*
 * Turns the command table into two build-time texts: roff for the manual page and word lists for
 * the bash completion. ManPageCommands walks the commands and appends each one's section, passing
 * free text through Roff and option names through RoffName. BashCompletion first has
 * CompletionWords gather the lists, then copies the template and puts a list in the place of each
 * known marker. Both read the same table as the parser, so a new command or option reaches them
 * with no change here.
 */
#include "cli/command_docs.h"

#include "cli/command_help.h"
#include "cli/command_table.h"

#include <map>
#include <set>
#include <vector>

namespace cli {
namespace {

// Text as roff prints it: backslashes escaped, and a control character at a line's start made
// text.
std::string Roff(const std::string& text) {
    // Backslashes go first; the guard added at the end holds a backslash of its own that must not
    // be escaped. ".conf" comes out as "\&.conf", where \& prints nothing but keeps the dot from
    // starting a request.
    std::string out;
    for (const char c : text) {
        out += c == '\\' ? std::string("\\e") : std::string(1, c);
    }
    return !out.empty() && (out[0] == '.' || out[0] == '\'') ? "\\&" + out : out;
}

// An option's name as roff prints it: minus signs, not hyphens.
std::string RoffName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        // "-q,--quiet" becomes "\-q, \-\-quiet".
        out += c == '-' ? std::string("\\-") : c == ',' ? std::string(", ") : std::string(1, c);
    }
    return out;
}

// The names of an option, one a word: "-q,--quiet" as "-q --quiet".
std::string Words(const std::string& names) {
    std::string out = names;
    for (char& c : out) {
        c = c == ',' ? ' ' : c;
    }
    return out;
}

void AppendManOption(std::string& page, const Option& option) {
    // .TP takes the next line as the tag and what follows as its indented text, so names and value
    // name share one line and the help starts a new one.
    page += ".TP\n\\fB" + RoffName(option.names) + "\\fR";
    if (option.valueName != nullptr) {
        page += std::string(" \\fI") + option.valueName + "\\fR";
    }
    page += "\n" + Roff(option.help) + "\n";
}

// Words joined as a case pattern: "a | b".
std::string Pattern(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : " | ") + word;
    }
    return out;
}

// A command's options as the completion offers them, --resource where it takes a controller.
std::string CompletedOptions(const Command& command) {
    // The help option is in no command's own list, so it is put in by hand here, as in the manual
    // page.
    std::string words = Words(HelpOption().names);
    for (const Option* option : command.options) {
        // An empty help marks an option that is not for users, such as --progress-lines; it is not
        // offered.
        if (!option->help.empty()) {
            words += " " + Words(option->names);
        }
    }
    return TakesController(command) ? words + " --resource" : words;
}

std::map<std::string, std::string> CompletionWords() {
    std::string commands;
    // The case with the empty name serves a line that has no command yet: it offers the help and
    // the program's options.
    std::string cases = "  \"\") echo \"" + Words(HelpOption().names);
    std::vector<std::string> programValues;
    std::set<std::string> paths;
    for (const Option* option : ProgramOptions()) {
        cases += " " + Words(option->names);
        if (option->valueName != nullptr) {
            // Names go into a case pattern unsplit, so an option that takes a value needs a single
            // name in the table: a comma would become part of the pattern.
            programValues.emplace_back(option->names);
        }
        if (option->pathValue) {
            paths.insert(option->names);
        }
    }
    cases += "\" ;;";
    // --resource NAME is a controller among the operands; its NAME is the user's to type.
    std::set<std::string> noValues = {"--resource"};
    std::vector<std::string> noOperands;
    // Sets, because commands share options: --jobs is met at several commands and must stand in
    // the pattern once.
    std::set<std::string> folderFlags;
    for (const Command& command : Commands()) {
        commands += (commands.empty() ? "" : " ") + std::string(command.name);
        cases +=
            "\n  " + std::string(command.name) + ") echo \"" + CompletedOptions(command) + "\" ;;";
        // Sheets commands are listed even though they have operands: theirs are numbers or a
        // resource name, not files to complete.
        if (command.runner == Runner::Sheets || command.operands.kinds.empty()) {
            noOperands.emplace_back(command.name);
        }
        for (const Option* option : command.options) {
            if (option->pathValue) {
                paths.insert(option->names);
            } else if (option->valueName != nullptr) {
                noValues.insert(option->names);
            }
            // get_if is null for an option that stores something other than a bool. A flag counts
            // only if it switches its command to the alternative operands and these are one
            // folder, as --all does for backup.
            const auto* flag = std::get_if<bool Options::*>(&option->member);
            if (flag != nullptr && *flag == command.alternativeFlag &&
                command.alternativeOperands.kinds == std::vector{OperandKind::Folder}) {
                folderFlags.insert(option->names);
            }
        }
    }
    return {{"COMMANDS", commands},
            {"OPTIONS_CASES", cases},
            {"PROGRAM_VALUE_OPTIONS", Pattern(programValues)},
            {"PATH_OPTIONS", Pattern({paths.begin(), paths.end()})},
            {"NO_VALUE_OPTIONS", Pattern({noValues.begin(), noValues.end()})},
            {"NO_OPERAND_COMMANDS", Pattern(noOperands)},
            {"FOLDER_FLAGS", Pattern({folderFlags.begin(), folderFlags.end()})}};
}

} // namespace

std::string ManPageCommands() {
    std::string page = "[COMMANDS]\n";
    for (const Command& command : Commands()) {
        page += ".SS " + std::string(command.name) + "\n" + Roff(command.description) + "\n";
        page += ".PP\n\\fBUsage:\\fR " + Roff(CommandUsage(command)) + "\n";
        // Written apart from the loop, since the table's option lists leave the help out.
        AppendManOption(page, HelpOption());
        for (const Option* option : command.options) {
            if (!option->help.empty()) {
                AppendManOption(page, *option);
            }
        }
        for (const std::string& paragraph : CommandNoteParagraphs(command)) {
            page += ".PP\n" + Roff(paragraph) + "\n";
        }
    }
    return page;
}

bool BashCompletion(const std::string& script, std::string* out, std::string* problem) {
    const std::map<std::string, std::string> words = CompletionWords();
    // out must not point at script: it is emptied before script is read. After a failure it holds
    // the text made so far, so a caller uses it only on true.
    out->clear();
    std::size_t at = 0;
    while (at < script.size()) {
        const std::size_t start = script.find('@', at);
        if (start == std::string::npos) {
            out->append(script, at);
            break;
        }
        out->append(script, at, start - at);
        // A name is capitals and underscores between two @; any other @ is the script's own.
        const std::size_t end = script.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", start + 1);
        // Three cases are plain text: no character ends the name, something other than @ ends it,
        // or the name is empty. Only the one @ is copied and the search goes on right after it, so
        // "@@COMMANDS@" gives "@" and then the command names.
        if (end == std::string::npos || script[end] != '@' || end == start + 1) {
            *out += '@';
            at = start + 1;
            continue;
        }
        const std::string name = script.substr(start + 1, end - start - 1);
        const auto it = words.find(name);
        if (it == words.end()) {
            *problem = "the completion's template names @" + name + "@, which the table has not";
            return false;
        }
        *out += it->second;
        // Goes on behind the closing @, so the words put in are not searched for markers
        // themselves.
        at = end + 1;
    }
    return true;
}

} // namespace cli
