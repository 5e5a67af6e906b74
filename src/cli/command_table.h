// quillon's commands, each declared once: its name, its usage forms, what it does, its options,
// the operands it takes, its exit statuses and what runs it. The parser, the help, the manual
// page and the bash completion are all made from this table.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

struct Invocation;

// Everything the command line sets, each option bound to one member.
struct Options {
    // Before the command.
    std::string modulePath;
    std::string chosenLibrary; // bound before the command line is parsed (library_choice.cpp)
    bool version = false;
    // A command's.
    bool quiet = false;
    bool json = false;
    bool dryRun = false;
    bool keepAddresses = false;
    bool all = false;           // backup --all FOLDER
    bool progressLines = false; // a child of a command over many: progress as lines
    unsigned jobs = 0;
};

// One option: its names as the parser takes them ("-q,--quiet"), the name of its value (none for
// a flag), its help (none: not listed, for the program's own children) and the member it sets
// (none for --help, which the parser answers itself).
struct Option {
    const char* names;
    const char* valueName;
    std::string help;
    std::variant<std::monostate, bool Options::*, unsigned Options::*, std::string Options::*>
        member;
    unsigned maxNumber = 0; // a number's values run from 1 to this
    bool lastWins = false;  // given again, the last value counts
    bool pathValue = false; // its value is a file
};

// What an operand word is.
enum class OperandKind {
    Target,     // a controller (gpib-vxi BOARD LA, --resource NAME) or a backup file
    Controller, // a controller only
    File,       // a file's path
    Folder,     // a folder's path
    Key,        // a number
};

// The operands in the order a command takes them; with repeatsLast, the last kind is taken
// again while words are left.
struct OperandList {
    std::vector<OperandKind> kinds = {};
    bool repeatsLast = false;
};

// How one way of calling a command reads in the program's overview.
struct UsageForm {
    const char* operands; // "TARGET FILE"
    const char* summary;
};

enum class Runner {
    Sheets,      // the module's sheets, run by the host
    CommandLine, // a command of the command line, run by run
};

struct Command {
    const char* name;
    Runner runner;
    std::vector<UsageForm> forms = {};
    std::string description = {};
    std::string exitStatus = {};
    std::vector<const Option*> options = {};
    OperandList operands = {};
    // With this flag set, the command takes these operands instead (backup --all FOLDER).
    bool Options::*alternativeFlag = nullptr;
    OperandList alternativeOperands = {};
    bool takesSettings = false; // NAME=VALUE words end the command
    int errorStatus = 1;        // the exit status of an error its own words do not say
    int (*run)(const Invocation&) = nullptr;
};

// -h, --help: the program's and every command's.
const Option& HelpOption();
// The options before any command.
std::span<const Option* const> ProgramOptions();
// Every command, the sheets' first.
const std::vector<Command>& Commands();
// --json of the commands that print what they did as one document in place of their words.
const Option& DocumentOption();
// Whether the command takes option.
bool Takes(const Command& command, const Option& option);
// The command named name, or none.
const Command* FindCommand(std::string_view name);

// Whether operands of these kinds name a controller (a target or a controller).
bool TakesController(const Command& command);
// How many targets the command takes when it runs a single session: one more is many.
std::size_t SingleSessionTargets(const Command& command);

} // namespace cli
