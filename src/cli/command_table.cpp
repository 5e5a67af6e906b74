/*
 * Holds the one description of the commands and options that parser, help, manual page, completion
 * and RunCommand all read. Options are constants with static storage, and commands refer to them
 * by address, so an option shared by several commands is one object, and its identity tells apart
 * two options of the same name. MakeCommands builds the list when Commands is first called; the
 * functions at the end look things up in it. For a command-line command, the run member leads to
 * its body.
 */
#include "cli/command_table.h"

#include "cli/command_bodies.h"
#include "cli/controller.h"
#include "cli/rack.h"

#include <algorithm>
#include <string_view>

namespace cli {
namespace {

// Has no member to store into: the parser sets it up through its own help flag. It is therefore in
// neither the program's list nor a command's, and each text that shows it adds it by hand.
const Option kHelp{.names = "-h,--help",
                   .valueName = nullptr,
                   .help = "Print this help message and exit",
                   .member = {}};
// pathValue lets the completion offer files for the value; an option with a value but no pathValue
// is listed among those whose value it cannot complete.
const Option kModule{
    .names = "--module",
    .valueName = "PATH",
    .help = "the configuration module to load",
    .member = &Options::modulePath,
    .pathValue = true,
};
// With lastWins, "--visa-library a --visa-library b" leaves b instead of being refused as a
// repeat.
const Option kVisaLibrary{
    .names = "--visa-library",
    .valueName = "PATH",
    .help = "the VISA library to bind (else the key visa-library of "
            "$XDG_CONFIG_HOME/tessel/libraries.conf or /etc/tessel/libraries.conf, else " +
            std::string(VisaLibraryName()) + " on the library search path)",
    .member = &Options::chosenLibrary,
    .lastWins = true,
    .pathValue = true,
};
// Stores into the same member as --visa-library: the program keeps one chosen library, whichever
// of the two options named it.
const Option kDriverLibrary{
    .names = "--gpib-driver-library",
    .valueName = "PATH",
    .help = "the GPIB driver configuration library to bind (key gpib-driver-library)",
    .member = &Options::chosenLibrary,
    .lastWins = true,
    .pathValue = true,
};
const Option kVersion{
    .names = "-V,--version",
    .valueName = nullptr,
    .help = "print the version, the module's version and the VISA library it binds",
    .member = &Options::version,
};

const Option kQuiet{.names = "-q,--quiet",
                    .valueName = nullptr,
                    .help = "no progress bar during the waits",
                    .member = &Options::quiet};
// Same name and same member as the next option, but a separate object. Takes finds no
// DocumentOption on show, so RunCommand leaves standard output to show, which gets the flag as an
// argument and prints the configuration itself.
const Option kShowJson{.names = "--json",
                       .valueName = nullptr,
                       .help = "print the document a backup holds",
                       .member = &Options::json};
// What was done, as one document in place of the words a person reads.
const Option kJsonDocument{.names = "--json",
                           .valueName = nullptr,
                           .help = "print what was done as one JSON document",
                           .member = &Options::json};
// The parser accepts 1 to kMaxJobs and refuses the rest. The help states the upper limit in words,
// so the two have to be changed together.
const Option kJobs{.names = "--jobs",
                   .valueName = "N",
                   .help = "at most N sessions at once (default: every one, up to 32)",
                   .member = &Options::jobs,
                   .maxNumber = kMaxJobs};
// A child of a command over many controllers reports its progress as lines.
const Option kProgressLines{.names = "--progress-lines",
                            .valueName = nullptr,
                            .help = "",
                            .member = &Options::progressLines};
// The same member is backup's alternativeFlag: setting it makes RunCommand read a FOLDER instead
// of TARGET FILE, and RunBackup call BackupAll.
const Option kAll{.names = "--all",
                  .valueName = nullptr,
                  .help = "every configurable controller the VISA library finds, into FOLDER, "
                          "one file each",
                  .member = &Options::all};
// restore's wording. The next option sets the same member for set and apply, whose help speaks of
// a plan; a command lists one of the two, never both, as the name would clash.
const Option kDryRun{.names = "--dry-run",
                     .valueName = nullptr,
                     .help = "print what would change, write nothing",
                     .member = &Options::dryRun};
const Option kDryRunPlan{.names = "--dry-run",
                         .valueName = nullptr,
                         .help = "print the plan, write nothing",
                         .member = &Options::dryRun};
// Only restore lists it, and RunRestore passes it on beside dryRun.
const Option kKeepAddresses{
    .names = "--keep-addresses",
    .valueName = nullptr,
    .help = "keep the controller's own VXI logical address and GPIB primary address",
    .member = &Options::keepAddresses};

// The options that stand before the command. They reach the help, the parser and the completion
// from here, so one left out of this list exists nowhere.
const Option* const kProgramOptions[] = {&kModule, &kVisaLibrary, &kDriverLibrary, &kVersion};

constexpr const char* kSheetsExit =
    "the module's result (0 done, 255 failed: the module has told the user why); 3: the sheets "
    "closed but the controller may still be in configuration mode; 1: the controller is in use by "
    "another session; 128 + the signal after SIGTERM, SIGINT, SIGHUP or SIGQUIT, which close the "
    "sheets as Cancel does; 2: bad arguments, no usable module or no display.";
// Ends in "1: " on purpose: each command that writes adds its own reasons for that status.
constexpr const char* kWritesExit =
    "0: written and read back, or nothing to write, or a dry run (on every controller); 1: ";

// A Target may turn out to be a backup file, but it counts, since it can be a controller.
bool NamesController(OperandKind kind) {
    return kind == OperandKind::Target || kind == OperandKind::Controller;
}

std::vector<Command> MakeCommands() {
    // What every command that can run over several controllers takes. --progress-lines belongs
    // here because the children are started with these same commands and have to accept it.
    const std::vector<const Option*> many = {&kQuiet, &kJsonDocument, &kJobs, &kProgressLines};
    // Copies the shared list before adding to it, so one command's extras do not reach another:
    // with({&kAll}) gives the four shared options and then --all, and diff takes many as it is.
    const auto with = [&many](std::initializer_list<const Option*> more) {
        std::vector<const Option*> options = many;
        options.insert(options.end(), more);
        return options;
    };
    // forms only feeds the help, while operands decides what is accepted, so the two have to be
    // kept in step by hand. The true after the kinds goes with the forms that end in "TARGET..."
    // or repeat it. Designated members must follow the order in which Command declares them. The
    // sheets commands set no run, so they must not be passed to RunCommand. errorStatus is set
    // only for diff, where 1 is an ordinary answer.
    return {
        {.name = "gpib-vxi",
         .runner = Runner::Sheets,
         .forms = {{"BOARD LA", "configure GPIB-VXI<BOARD>::<LA>::INSTR"},
                   {"--resource NAME", "configure the VISA resource NAME"}},
         .description = "configure a GPIB-VXI controller on its sheets",
         .exitStatus = kSheetsExit,
         .operands = {{OperandKind::Controller}}},
        {.name = "gpib-intf",
         .runner = Runner::Sheets,
         .forms = {{"KEY", "configure the GPIB interface KEY"}},
         .description = "configure the GPIB interface KEY",
         .exitStatus = kSheetsExit,
         .operands = {{OperandKind::Key}}},
        {.name = "info",
         .runner = Runner::CommandLine,
         .forms = {{"", "the VISA library and the instruments it lists"}},
         .description = "the VISA library, what it lacks, and every GPIB-VXI instrument it lists "
                        "with its identification",
         .exitStatus = "0: the library is usable; 1: it is missing or lacks a function.",
         .options = {&kQuiet},
         .run = RunInfo},
        {.name = "show",
         .runner = Runner::CommandLine,
         .forms = {{"TARGET", "every field of the configuration"}},
         .description = "every field of a configuration",
         .exitStatus = "0: shown; 1: it could not be read.",
         .options = {&kQuiet, &kShowJson},
         .operands = {{OperandKind::Target}},
         .run = RunShow},
        {.name = "backup",
         .runner = Runner::CommandLine,
         .forms = {{"TARGET FILE", "save the configuration in FILE"},
                   {"--all FOLDER", "every configurable controller's, one file each"}},
         .description = "save a controller's configuration in FILE, or every configurable "
                        "controller's in FOLDER",
         .exitStatus = "0: saved (with a warning for values the pages refuse); 1: not saved "
                       "(--all: some controller's).",
         .options = with({&kAll}),
         .operands = {{OperandKind::Target, OperandKind::File}},
         .alternativeFlag = &Options::all,
         .alternativeOperands = {{OperandKind::Folder}},
         .run = RunBackup},
        {.name = "restore",
         .runner = Runner::CommandLine,
         .forms = {{"FILE TARGET...", "write FILE's configuration to controllers"}},
         .description = "write FILE's configuration to one or more controllers, each at once in "
                        "a session of its own, only what differs, and read it back",
         .exitStatus = std::string(kWritesExit) +
                       "not written, or written but not verified (run diff), or refused, or in "
                       "use, or the controller may still be in configuration mode (each says "
                       "so).",
         .options = with({&kDryRun, &kKeepAddresses}),
         .operands = {{OperandKind::File, OperandKind::Controller}, true},
         .run = RunRestore},
        {.name = "set",
         .runner = Runner::CommandLine,
         .forms = {{"TARGET... NAME=VALUE...", "set fields by name (as show names them)"}},
         .description = "set fields by name on one or more controllers, checked as the pages "
                        "check them; the plan first, then as restore writes",
         .exitStatus = std::string(kWritesExit) +
                       "a setting refused on a controller (nothing written to it), or not "
                       "written, or not verified; 2: a name or value not understood.",
         .options = with({&kDryRunPlan}),
         .operands = {{OperandKind::Controller}, true},
         .takesSettings = true,
         .run = RunSet},
        {.name = "apply",
         .runner = Runner::CommandLine,
         .forms = {{"FILE TARGET...", "set the fields of a settings file"}},
         .description = "set the fields of a settings file (as show --json writes them) on one "
                        "or more controllers",
         .exitStatus = "As for set.",
         .options = with({&kDryRunPlan}),
         .operands = {{OperandKind::File, OperandKind::Controller}, true},
         .run = RunApply},
        {.name = "diff",
         .runner = Runner::CommandLine,
         .forms = {{"A B", "the fields that differ (A, B: TARGETs)"},
                   {"FILE TARGET...", "each controller against FILE"}},
         .description = "the fields that differ between A and B (each a TARGET), or between FILE "
                        "and each TARGET",
         .exitStatus = "0: equal; 1: different; 2: an error (bad arguments too).",
         .options = many,
         .operands = {{OperandKind::Target, OperandKind::Target}, true},
         .errorStatus = 2,
         .run = RunDiff},
    };
}

} // namespace

std::span<const Option* const> ProgramOptions() {
    return kProgramOptions;
}

const Option& HelpOption() {
    return kHelp;
}

const Option& DocumentOption() {
    return kJsonDocument;
}

bool Takes(const Command& command, const Option& option) {
    // Compares addresses, not names: a copy of an option is not found, and show's --json is not
    // taken for the document option.
    return std::ranges::find(command.options, &option) != command.options.end();
}

const std::vector<Command>& Commands() {
    // Built once, on the first call, and not changed after that, so pointers to its commands stay
    // good until the program ends. Callers may keep them, as ParsedLine does.
    static const std::vector<Command> commands = MakeCommands();
    return commands;
}

const Command* FindCommand(std::string_view name) {
    // The whole name has to match, in the same case; "sho" finds nothing and gives null. The
    // parser also uses this to tell a command from a path.
    const auto it = std::ranges::find(Commands(), name, &Command::name);
    return it != Commands().end() ? &*it : nullptr;
}

bool TakesController(const Command& command) {
    // Decides whether the completion offers --resource and whether the help explains TARGET.
    return std::ranges::any_of(command.operands.kinds, NamesController);
}

std::size_t SingleSessionTargets(const Command& command) {
    // Counts the kinds, not the operands given: 1 for restore, 2 for diff, 0 for info and
    // gpib-intf. RunCommand compares the targets it read with this; three controllers for restore
    // are more than 1, so the run is over many.
    return static_cast<std::size_t>(std::ranges::count_if(command.operands.kinds, NamesController));
}

} // namespace cli
