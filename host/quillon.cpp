// quillon: configures a controller on the module's sheets (gpib-vxi, gpib-intf: the module is
// loaded by file name and its exports called by name; the exit status is the function's
// result, -1 showing as 255) or from the command line without a display (info, show, backup,
// restore, diff). 2 for bad arguments, a module that cannot be used or no display.
#include "cli/backup_file.h"
#include "cli/commands.h"
#include "cli/controller.h"
#include "cli/field_table.h"
#include "cli/file_io.h"
#include "cli/info.h"
#include "cli/instrument_search.h"
#include "cli/interrupts.h"
#include "cli/output.h"
#include "cli/outside_text.h"
#include "cli/progress.h"
#include "cli/rack.h"
#include "cli/result.h"
#include "display_probe.h"
#include "library_choice.h"
#include "program_start.h"
#include "sheets.h"
#include "version_text.h"
#include "window/quillon_window.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kTargetHelp = "TARGET is gpib-vxi BOARD LA, --resource NAME, or a backup "
                                    "file; BOARD and LA are 0 to 255 (decimal, or hex with 0x).";
constexpr const char* kSessionExit =
    "130, 143, 129, 131: ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT (141: the output was "
    "closed), after the "
    "controller left configuration mode; 2: bad arguments.";

struct Flags {
    bool quiet = false;
    bool json = false;
    bool dryRun = false;
    bool keepAddresses = false;
    bool all = false;           // backup --all FOLDER
    bool progressLines = false; // a child of a command over many: progress as lines
    unsigned jobs = 0;
};

// What a command was given: its targets and files in the order it takes them.
struct Operands {
    std::vector<cli::Target> targets;
    std::vector<std::string> files;
    std::vector<cli::FieldSetting> settings; // set: NAME=VALUE, after the targets
};

struct Context {
    const cli::CommandIo& io;
    const Operands& operands;
    const Flags& flags;
};

// Every command once: its name, its operands as usage shows them and as they are taken
// ('T' a target, 'C' a controller, 'F' a file), what it does, its exit statuses and what runs it.
struct Command {
    const char* name;
    const char* usage;
    const char* pattern;
    const char* description;
    const char* exitStatus;
    int (*run)(const Context&);
};

int OnMany(const Context& c, const std::string& command, const std::string& file,
           const std::vector<cli::ChildCommand>& children,
           std::vector<cli::Result>* results = nullptr);
int SetOrApply(const Context& c, const std::string& command, const std::string& file);
int BackupAll(const Context& c);

// The words a child takes for one controller: the command's own, the controller, the words
// after it, and the options passed on.
std::vector<std::string> ChildWords(const Context& c, std::vector<std::string> words,
                                    const std::string& resource,
                                    const std::vector<std::string>& after = {}) {
    words.insert(words.end(), {"--resource", resource});
    words.insert(words.end(), after.begin(), after.end());
    words.insert(words.end(), {"--json", "--progress-lines"});
    if (c.flags.dryRun) {
        words.push_back("--dry-run");
    }
    if (c.flags.keepAddresses) {
        words.push_back("--keep-addresses");
    }
    return words;
}

constexpr Command kCommands[] = {
    {"info", "", "",
     "the VISA library, what it lacks, and every GPIB-VXI instrument it lists "
     "with its identification",
     "0: the library is usable; 1: it is missing or lacks a function.",
     [](const Context& c) {
         return cli::Info(c.io, library_choice::ChosenFor(cli::VisaLibraryName()).path);
     }},
    {"show", "TARGET", "T", "every field of a configuration", "0: shown; 1: it could not be read.",
     [](const Context& c) { return cli::Show(c.io, c.operands.targets[0], c.flags.json); }},
    {"backup", "TARGET FILE | --all FOLDER", "TF",
     "save a controller's configuration in FILE, or every configurable controller's in FOLDER",
     "0: saved (with a warning for values the pages refuse); 1: not saved (--all: some "
     "controller's).",
     [](const Context& c) {
         return c.flags.all ? BackupAll(c)
                            : cli::BackupTo(c.io, c.operands.targets[0], c.operands.files[0]);
     }},
    {"restore", "FILE TARGET...", "FC+",
     "write FILE's configuration to one or more controllers, each at once in a session of its "
     "own, only what differs, and read it back",
     "0: written and read back, or nothing to write, or a dry run (on every controller); 1: not "
     "written, or written but not verified (run diff), or refused, or in use, or the controller "
     "may still be in configuration mode (each says so).",
     [](const Context& c) {
         const std::vector<cli::Target>& targets = c.operands.targets;
         if (targets.size() == 1) {
             return cli::Restore(c.io, c.operands.files[0], targets[0],
                                 {c.flags.dryRun, c.flags.keepAddresses});
         }
         std::vector<cli::ChildCommand> children;
         children.reserve(targets.size());
         for (const cli::Target& target : targets) {
             children.push_back(
                 {target.name, ChildWords(c, {"restore", c.operands.files[0]}, target.name), {}});
         }
         return OnMany(c, "restore", c.operands.files[0], children);
     }},
    {"set", "TARGET... NAME=VALUE...", "C+",
     "set fields by name on one or more controllers, checked as the pages check them; the plan "
     "first, then as restore writes",
     "0: written and read back, or nothing to write, or a dry run (on every controller); 1: a "
     "setting refused on a controller (nothing written to it), or not written, or not verified; "
     "2: a name or value not understood.",
     [](const Context& c) { return SetOrApply(c, "set", ""); }},
    {"apply", "FILE TARGET...", "FC+",
     "set the fields of a settings file (as show --json writes them) on one or more controllers",
     "As for set.", [](const Context& c) { return SetOrApply(c, "apply", c.operands.files[0]); }},
    {"diff", "A B | FILE TARGET...", "TT+",
     "the fields that differ between A and B (each a TARGET), or between FILE and each TARGET",
     "0: equal; 1: different; 2: an error (bad arguments too).",
     [](const Context& c) {
         const std::vector<cli::Target>& targets = c.operands.targets;
         if (targets.size() == 2) {
             return cli::Diff(c.io, targets[0], targets[1]);
         }
         std::vector<cli::ChildCommand> children;
         for (std::size_t i = 1; i < targets.size(); ++i) {
             if (targets[i].isFile) {
                 std::fprintf(stderr, "quillon: diff: with more than two operands, each after "
                                      "the first is a controller\n");
                 return cli::kExitUsage;
             }
             children.push_back(
                 {targets[i].name, ChildWords(c, {"diff", targets[0].name}, targets[i].name), {}});
         }
         if (!targets[0].isFile) {
             std::fprintf(stderr, "quillon: diff: with more than two operands, the first is a "
                                  "backup file\n");
             return cli::kExitUsage;
         }
         return OnMany(c, "diff", targets[0].name, children);
     }},
};

// The sheets' commands, and where --module must stand.
constexpr const char* kSheetCommands[] = {"gpib-vxi", "gpib-intf"};

constexpr const char* kUsage =
    "The Quillon window (needs a display): quillon [--module PATH], with no command: the\n"
    "instruments the VISA library finds, configured, saved and restored from one place.\n"
    "Configure on the sheets (needs a display):\n"
    "  quillon [--module PATH] gpib-vxi BOARD LA        configure GPIB-VXI<BOARD>::<LA>::INSTR\n"
    "  quillon [--module PATH] gpib-vxi --resource NAME\n"
    "                                      configure the VISA resource NAME\n"
    "  quillon [--module PATH] gpib-intf KEY            configure the GPIB interface KEY\n"
    "From the command line (no display needed):\n"
    "  quillon info                        the VISA library and the instruments it lists\n"
    "  quillon show TARGET [--json]        every field of the configuration\n"
    "  quillon backup TARGET FILE          save the configuration in FILE\n"
    "  quillon backup --all FOLDER         every configurable controller's, one file each\n"
    "  quillon restore FILE TARGET... [--dry-run] [--keep-addresses] [--jobs N]\n"
    "                                      write FILE's configuration to controllers\n"
    "  quillon diff A B                    the fields that differ (A, B: TARGETs)\n"
    "  quillon diff FILE TARGET...         each controller against FILE\n"
    "  quillon set TARGET... NAME=VALUE...\n"
    "                                      set fields by name (as show names them)\n"
    "  quillon apply FILE TARGET...        set the fields of a settings file\n"
    "  (backup, restore, diff, set and apply take --json: what was done, as one document)\n"
    "\n"
    "TARGET is gpib-vxi BOARD LA, --resource NAME, or a backup file (restore writes only to\n"
    "a controller). BOARD and LA are 0 to 255, KEY is 0 to 4294967295 (decimal, or hex with\n"
    "0x). One session at a time per controller: a controller in use by another is refused.\n"
    "The module defaults to libqxgpibconf.so in the program's own library folder\n"
    "(../lib/<multiarch>/tessel when installed, ../lib in the build tree), then the\n"
    "library search path. Exit status: the module's result for gpib-vxi and gpib-intf\n"
    "(0 done, 255 failed: the module has told the user why; 3: the sheets closed but the\n"
    "controller may still be in configuration mode; 1 for gpib-vxi: the controller is in use\n"
    "by another session); 0 done and 1 failed for the others (diff: 0 equal, 1 different, 2\n"
    "error); 128 + the signal when SIGINT, SIGTERM, SIGHUP, SIGQUIT or a closed output ended\n"
    "a session (after its close step; on the sheets the signal closes them as Cancel does);\n"
    "2 bad arguments, no usable module or no display. Each command's --help gives its own.\n";

// CLI11's help with each command's own usage line, operands included.
class UsageFormatter final : public CLI::Formatter {
public:
    void Set(const CLI::App* app, std::string usage) { usage_[app] = std::move(usage); }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        const auto it = usage_.find(app);
        return it != usage_.end() ? "Usage: " + it->second + "\n"
                                  : CLI::Formatter::make_usage(app, std::move(name));
    }

private:
    std::map<const CLI::App*, std::string> usage_;
};

// text broken into lines of at most 78 characters at its blanks.
std::string Wrapped(const std::string& text) {
    std::string out;
    std::size_t lineStart = 0;
    std::size_t word = 0;
    while (word < text.size()) {
        std::size_t end = text.find_first_of(" \n", word);
        end = end == std::string::npos ? text.size() : end;
        if (end - lineStart > 78 && word > lineStart) {
            out.back() = '\n';
            lineStart = out.size();
        }
        out.append(text, word, end - word);
        if (end < text.size()) {
            out += text[end];
            if (text[end] == '\n') {
                lineStart = out.size();
            }
        }
        word = end + 1;
    }
    return out;
}

int Usage(const std::string& problem) {
    std::fprintf(stderr, "quillon: %s\nRun quillon --help for the commands.\n", problem.c_str());
    return cli::kExitUsage;
}

bool IsCommand(std::string_view word) {
    for (const Command& command : kCommands) {
        if (word == command.name) {
            return true;
        }
    }
    for (const char* name : kSheetCommands) {
        if (word == name) {
            return true;
        }
    }
    return false;
}

// gpib-vxi BOARD LA or --resource NAME, read by the same parser as the subcommands' targets;
// gpib-intf KEY.
bool ParseSheetCall(const std::string& command, std::vector<std::string> words, SheetCall* call,
                    std::string* problem) {
    if (command == "gpib-intf") {
        const auto key = words.size() == 1 ? cli::ParseNumber(words[0], 0xFFFFFFFF) : std::nullopt;
        if (!key) {
            *problem = "gpib-intf takes one KEY; KEY must be a number from 0 to 4294967295";
            return false;
        }
        call->interface = true;
        call->key = *key;
        return true;
    }
    if (words.empty() || words[0] != "--resource") {
        words.insert(words.begin(), "gpib-vxi");
    }
    cli::Target target;
    if (words.size() != (words[0] == "--resource" ? 2U : 3U) ||
        !cli::TakeTarget(words, &target, problem, false)) {
        *problem = "gpib-vxi takes BOARD LA, numbers from 0 to 255, or --resource NAME";
        return false;
    }
    call->interfaceType = target.interfaceType;
    call->resource = target.packedAddress;
    call->resourceName = target.name;
    return true;
}

bool TakeOperand(std::vector<std::string>& words, char kind, Operands* operands,
                 std::string* problem) {
    if (kind == 'F') {
        if (words.empty() || words[0].empty() || words[0][0] == '-') {
            *problem = words.empty() ? "a FILE is missing" : "unknown option " + words[0];
            return false;
        }
        operands->files.push_back(words[0]);
        words.erase(words.begin());
        return true;
    }
    cli::Target target;
    if (!cli::TakeTarget(words, &target, problem, kind == 'T')) {
        return false;
    }
    operands->targets.push_back(target);
    return true;
}

// pattern: 'T' a target, 'C' a controller, 'F' a file; a '+' after the last repeats it while
// words are left.
bool TakeOperands(std::vector<std::string> words, std::string_view pattern, Operands* operands,
                  std::string* problem) {
    const bool repeats = !pattern.empty() && pattern.back() == '+';
    const std::string_view kinds = repeats ? pattern.substr(0, pattern.size() - 1) : pattern;
    for (std::size_t i = 0; i < kinds.size() || (repeats && !words.empty()); ++i) {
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

// --module needs its path before the command; a command name in its place is no path.
bool ModuleOptionLacksPath(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (IsCommand(word)) {
            return false;
        }
        if (word == "--module") {
            return i + 1 >= argc || IsCommand(argv[i + 1]) || argv[i + 1][0] == '-';
        }
    }
    return false;
}

// The link's messages on standard error, clear of the progress bar.
void ConnectLinkToStderr(cli::Progress& progress, cli::Result& result) {
    cli::ConnectLink(progress, [&progress, &result](const std::string& text) {
        result.messages.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
        // Line by line, each with what a terminal could act on spelled out: the messages hold
        // names and replies from outside.
        progress.ClearLine();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            const std::string line = cli::EscapeControls(text.substr(start, end - start));
            cli::Write(stderr, (start == 0 ? "quillon: " : "  ") + line + "\n");
            start = end + 1;
        }
    });
}

int OnMany(const Context& c, const std::string& command, const std::string& file,
           const std::vector<cli::ChildCommand>& children, std::vector<cli::Result>* results) {
    cli::RackRun run;
    run.command = command;
    run.file = file;
    run.jobs = c.flags.jobs;
    run.json = c.flags.json;
    run.terminal = !c.flags.quiet && cli::Progress::StderrIsTerminal();
    run.writes = !c.flags.dryRun && command != "backup" && command != "diff";
    const cli::CommandIo io{stdout, c.io.err, c.io.progress, c.io.result};
    return cli::RunOnRack(io, cli::SelfPath(), run, children, results);
}

// The settings of set's words or apply's file, checked for names and values before any
// controller is opened.
int SetOrApply(const Context& c, const std::string& command, const std::string& file) {
    std::vector<cli::FieldSetting> settings = c.operands.settings;
    std::vector<std::string> words;
    if (!file.empty()) {
        std::string text;
        std::string error;
        if (!cli::ReadFile(file, &text, &error)) {
            std::fprintf(stderr, "quillon: %s\n", cli::EscapeControls(error).c_str());
            return cli::kExitFailed;
        }
        // A field given twice is a field named twice: refused as bad words are.
        if (const std::string twice = cli::RepeatedKeyProblem(text); !twice.empty()) {
            std::fprintf(stderr, "quillon: %s: %s\n", cli::EscapeControls(file).c_str(),
                         twice.c_str());
            return cli::kExitUsage;
        }
        if (!cli::SettingsFromJson(text, &settings, &error)) {
            std::fprintf(stderr, "quillon: %s: %s\n", cli::EscapeControls(file).c_str(),
                         cli::EscapeControls(error).c_str());
            return cli::kExitFailed;
        }
    }
    if (settings.empty()) {
        std::fprintf(stderr, "quillon: %s: no NAME=VALUE to set\n", command.c_str());
        return cli::kExitUsage;
    }
    CfgRecord scratch{};
    const cli::SettingPlan check = cli::ApplySettings(settings, &scratch);
    if (!check.unknown.empty()) {
        for (const std::string& line : check.unknown) {
            std::fprintf(stderr, "quillon: %s: %s\n", command.c_str(),
                         cli::EscapeControls(line).c_str());
        }
        return cli::kExitUsage;
    }
    const std::string source = file.empty() ? std::string("the settings") : file;
    if (c.operands.targets.size() == 1) {
        return cli::Set(c.io, c.operands.targets[0], settings, source, c.flags.dryRun);
    }
    words.reserve(settings.size());
    for (const cli::FieldSetting& setting : settings) {
        words.push_back(setting.name + "=" + setting.value);
    }
    const auto childrenFor = [&](const Context& context) {
        std::vector<cli::ChildCommand> children;
        for (const cli::Target& target : c.operands.targets) {
            children.push_back({target.name,
                                file.empty() ? ChildWords(context, {"set"}, target.name, words)
                                             : ChildWords(context, {"apply", file}, target.name),
                                {}});
        }
        return children;
    };
    // The plan of every controller first, then the writes. A controller that refuses a
    // setting in the plan is not opened again: its refusal stands for the write too.
    std::vector<cli::ChildCommand> children = childrenFor(c);
    if (!c.flags.dryRun && !c.flags.json) {
        Flags planFlags = c.flags;
        planFlags.dryRun = true;
        const Context plan{c.io, c.operands, planFlags};
        std::printf("The plan:\n");
        std::vector<cli::Result> planned;
        OnMany(plan, command, file, childrenFor(plan), &planned);
        if (cli::Interrupted() != 0) {
            return cli::InterruptedExitStatus(cli::Interrupted());
        }
        for (std::size_t i = 0; i < planned.size() && i < children.size(); ++i) {
            if (planned[i].outcome == cli::kOutcomeRefused) {
                children[i].known = planned[i];
                children[i].known->seconds = 0;
            }
        }
        std::printf("\nWritten:\n");
        std::fflush(stdout);
    }
    return OnMany(c, command, file, children);
}

int BackupAll(const Context& c) {
    const std::string& folder = c.operands.files[0];
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "quillon: backup --all: %s is not a folder\n",
                     cli::EscapeControls(folder).c_str());
        return cli::kExitFailed;
    }
    // A file can be made there, before any controller is read for it.
    if (std::string problem; !cli::CanCreateFileIn(folder, &problem)) {
        std::fprintf(stderr, "quillon: backup --all: %s\n", cli::EscapeControls(problem).c_str());
        return cli::kExitFailed;
    }
    std::vector<std::string> found;
    const cli::VisaLibraryReport library = cli::FindInstruments(cli::VisaLibraryName(), &found);
    std::string problem = library.searchProblem;
    if (!library.loaded) {
        problem = "cannot load the VISA library " + library.name + ": " + library.loadError;
    } else if (!library.missing.empty()) {
        problem = "the VISA library " + library.name + " lacks " + library.missing.front();
    }
    if (!problem.empty()) {
        std::fprintf(stderr, "quillon: %s\n", cli::EscapeControls(problem).c_str());
        return cli::kExitFailed;
    }
    if (found.empty()) {
        std::fprintf(stderr, "quillon: the VISA library lists no GPIB-VXI instrument; quillon "
                             "info tells more\n");
        return cli::kExitFailed;
    }
    std::vector<cli::ChildCommand> children;
    for (const std::string& resource : found) {
        const std::string file =
            (std::filesystem::path(folder) / cli::BackupFileName(resource)).string();
        std::vector<std::string> words = {"backup", "--resource", resource,
                                          file,     "--json",     "--progress-lines"};
        children.push_back({resource, std::move(words), {}});
    }
    return OnMany(c, "backup", folder, children);
}

// No command: the Quillon window, on a display that is known to open.
int RunWindow(int argc, char** argv, const std::string& modulePath) {
    DisplayHold display;
    if (const std::string problem = DisplayProblem(display); !problem.empty()) {
        std::fprintf(stderr,
                     "quillon: there is no display to show the window on (%s); the command line "
                     "needs none: quillon --help lists its commands\n",
                     problem.c_str());
        return cli::kExitUsage;
    }
    return RunQuillonWindow(argc, argv, modulePath.empty() ? DefaultModulePath() : modulePath);
}

int Run(int argc, char** argv) {
    if (ModuleOptionLacksPath(argc, argv)) {
        return Usage("--module needs the PATH of the configuration module before the command");
    }

    CLI::App app{"quillon: configures Tessel GPIB-VXI controllers.", "quillon"};
    app.footer(kUsage);
    app.allow_extras();
    // One command: a command's name further on is one of its words (show gpib-vxi 0 0).
    app.require_subcommand(0, 1);
    std::string modulePath;
    app.add_option("--module", modulePath, "the configuration module to load")->type_name("PATH");
    // Read and bound before the command line is parsed (library_choice.cpp); listed here.
    std::string chosenLibrary;
    app.add_option("--visa-library", chosenLibrary,
                   "the VISA library to bind (else the key visa-library of "
                   "$XDG_CONFIG_HOME/tessel/libraries.conf or /etc/tessel/libraries.conf, else " +
                       std::string(cli::VisaLibraryName()) + " on the library search path)")
        ->type_name("PATH")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--gpib-driver-library", chosenLibrary,
                   "the GPIB driver configuration library to bind (key gpib-driver-library)")
        ->type_name("PATH")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    bool version = false;
    app.add_flag("-V,--version", version,
                 "print the version, the module's version and the VISA library it binds");

    Flags flags;
    const auto usage = std::make_shared<UsageFormatter>();
    CLI::App* vxi = app.add_subcommand("gpib-vxi", "configure a GPIB-VXI controller on its sheets");
    usage->Set(vxi, "quillon [--module PATH] gpib-vxi BOARD LA | --resource NAME");
    CLI::App* intf = app.add_subcommand("gpib-intf", "configure the GPIB interface KEY");
    usage->Set(intf, "quillon [--module PATH] gpib-intf KEY");
    for (CLI::App* sub : {vxi, intf}) {
        sub->formatter(usage);
        sub->allow_extras();
        sub->footer(Wrapped(
            "Exit status: the module's result (0 done, 255 failed: the module has told "
            "the user why); 3: the sheets closed but the controller may still be in "
            "configuration mode; 1: the controller is in use by another session; 128 + "
            "the signal after SIGTERM, SIGINT, SIGHUP or SIGQUIT, which close the sheets as Cancel "
            "does; 2: bad arguments, no usable module or no display."));
    }
    std::vector<std::pair<CLI::App*, const Command*>> subs;
    for (const Command& command : kCommands) {
        CLI::App* sub = app.add_subcommand(command.name, command.description);
        sub->allow_extras();
        sub->formatter(usage);
        usage->Set(sub, std::string("quillon ") + command.name +
                            (*command.usage != '\0' ? " " : "") + command.usage + " [OPTIONS]");
        const bool takesTarget =
            std::string_view(command.pattern).find_first_of("TC") != std::string_view::npos;
        sub->footer(Wrapped(std::string(takesTarget ? kTargetHelp : "") +
                            (takesTarget ? "\n" : "") + "Exit status: " + command.exitStatus +
                            (takesTarget ? std::string(" ") + kSessionExit : std::string())));
        sub->add_flag("-q,--quiet", flags.quiet, "no progress bar during the waits");
        subs.emplace_back(sub, &command);
    }
    app.get_subcommand("show")->add_flag("--json", flags.json, "print the document a backup holds");
    for (const char* name : {"backup", "restore", "diff", "set", "apply"}) {
        CLI::App* sub = app.get_subcommand(name);
        sub->add_flag("--json", flags.json, "print what was done as one JSON document");
        sub->add_option("--jobs", flags.jobs,
                        "at most N sessions at once (default: every one, up to 32)")
            ->type_name("N")
            ->check(CLI::Range(1U, cli::kMaxJobs));
        // A child of a command over many controllers reports its progress as lines.
        sub->add_flag("--progress-lines", flags.progressLines)->group("");
    }
    app.get_subcommand("backup")->add_flag("--all", flags.all,
                                           "every configurable controller the VISA library finds, "
                                           "into FOLDER, one file each");
    CLI::App* restore = app.get_subcommand("restore");
    restore->add_flag("--dry-run", flags.dryRun, "print what would change, write nothing");
    for (const char* name : {"set", "apply"}) {
        app.get_subcommand(name)->add_flag("--dry-run", flags.dryRun,
                                           "print the plan, write nothing");
    }
    restore->add_flag("--keep-addresses", flags.keepAddresses,
                      "keep the controller's own VXI logical address and GPIB primary address");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }

    if (version) {
        std::fputs(VersionText(modulePath.empty() ? DefaultModulePath() : modulePath).c_str(),
                   stdout);
        return cli::kExitOk;
    }
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    if (parsed.empty()) {
        const std::vector<std::string> extra = app.remaining();
        if (!extra.empty()) {
            return Usage("unknown command " + extra[0]);
        }
        return RunWindow(argc, argv, modulePath);
    }
    CLI::App* chosen = parsed.front();
    std::string problem;
    if (chosen == vxi || chosen == intf) {
        SheetCall call;
        if (!ParseSheetCall(chosen->get_name(), chosen->remaining(), &call, &problem)) {
            return Usage(problem);
        }
        return RunSheets(modulePath, call);
    }

    const Command* command = nullptr;
    for (const auto& [sub, entry] : subs) {
        if (sub == chosen) {
            command = entry;
        }
    }
    Operands operands;
    const std::string_view pattern = flags.all ? "F" : command->pattern;
    std::vector<std::string> words = chosen->remaining();
    if (std::string_view(command->name) == "set") {
        // NAME=VALUE words end the command; a name may hold blanks and slashes.
        while (!words.empty() && words.back().find('=') != std::string::npos &&
               words.back()[0] != '-') {
            const std::string& word = words.back();
            const std::size_t at = word.find('=');
            operands.settings.insert(operands.settings.begin(),
                                     {word.substr(0, at), word.substr(at + 1)});
            words.pop_back();
        }
    }
    if (!TakeOperands(words, pattern, &operands, &problem)) {
        return Usage(chosen->get_name() + ": " + problem);
    }

    cli::CatchInterrupts();
    cli::Progress progress(stderr, flags.progressLines ||
                                       (!flags.quiet && cli::Progress::StderrIsTerminal()));
    if (flags.progressLines) {
        progress.ReportAsLines();
    }
    cli::Result result;
    ConnectLinkToStderr(progress, result);
    // With --json the document is the output; the words a person reads are dropped.
    const bool document = flags.json && std::string_view(command->name) != "show";
    std::FILE* out = stdout;
    if (document) {
        out = std::fopen("/dev/null", "w");
        if (out == nullptr) {
            out = stderr;
        }
    }
    const cli::CommandIo io{out, stderr, &progress, &result};
    const bool many = flags.all || operands.targets.size() >
                                       (command->name == std::string_view("diff") ? 2U : 1U);
    int status = cli::kExitFailed;
    try {
        status = command->run({io, operands, flags});
    } catch (const std::exception& e) {
        progress.End();
        std::fprintf(stderr, "quillon: %s\n", e.what());
        result.messages.emplace_back(e.what());
        status = std::string_view(command->name) == "diff" ? cli::kExitUsage : cli::kExitFailed;
    }
    if (document && !many) {
        result.resource = operands.targets.empty() ? std::string() : operands.targets.back().name;
        result.exitStatus = status;
        std::fputs(cli::ResultsToJson(command->name,
                                      operands.files.empty() ? std::string() : operands.files[0],
                                      {result}, status)
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    if (out != stdout && out != stderr) {
        std::fclose(out);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    TakeProgramWords(argc, argv);
    try {
        // The chosen libraries first: quillon may run itself again bound to them.
        if (const std::optional<int> refused = library_choice::Bind(argc, argv)) {
            return *refused;
        }
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quillon: stopped by an unexpected error\n");
    }
    return cli::kExitFailed;
}
