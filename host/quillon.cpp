// quillon: configures a controller on the module's sheets (gpib-vxi, gpib-intf: the module is
// loaded by file name and its exports called by name; the exit status is the function's
// result, -1 showing as 255) or from the command line without a display (info, show, backup,
// restore, diff). 2 for bad arguments, a module that cannot be used or no display.
#include "cli/commands.h"
#include "cli/controller.h"
#include "cli/info.h"
#include "cli/progress.h"
#include "platform/library.h"
#include "sheets.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Configure on the sheets (needs a display):\n"
    "  quillon [--module PATH] gpib-vxi BOARD LA        configure GPIB-VXI<BOARD>::<LA>::INSTR\n"
    "  quillon [--module PATH] gpib-vxi --resource NAME configure the VISA resource NAME\n"
    "  quillon [--module PATH] gpib-intf KEY            configure the GPIB interface KEY\n"
    "From the command line (no display needed):\n"
    "  quillon info                        the VISA library and the instruments it lists\n"
    "  quillon show TARGET [--json]        every field of the configuration\n"
    "  quillon backup TARGET FILE          save the configuration in FILE\n"
    "  quillon restore FILE TARGET [--dry-run]  write FILE's configuration to a controller\n"
    "  quillon diff A B                    the fields that differ (A, B: TARGETs)\n"
    "\n"
    "TARGET is gpib-vxi BOARD LA, --resource NAME, or a backup file.\n"
    "BOARD and LA are 0 to 255, KEY is 0 to 4294967295 (decimal, or hex with 0x).\n"
    "The module defaults to libqxgpibconf.so beside the program (../lib), then the\n"
    "library search path. Exit status: the module's result for gpib-vxi and gpib-intf\n"
    "(0 done, 255 failed: the module has told the user why); 0 done and 1 failed for the\n"
    "others (diff: 0 equal, 1 different, 2 error); 2 bad arguments, no usable module or\n"
    "no display.\n";

constexpr const char* kCommands[] = {"gpib-vxi", "gpib-intf", "info", "show",
                                     "backup",   "restore",   "diff"};

int Usage(const std::string& problem) {
    std::fprintf(stderr, "quillon: %s\nRun quillon --help for the commands.\n", problem.c_str());
    return kCfgExitUsage;
}

bool IsCommand(std::string_view word) {
    for (const char* command : kCommands) {
        if (word == command) {
            return true;
        }
    }
    return false;
}

// The words of a command beyond its declared flags, in the order given.
std::vector<std::string> Words(const CLI::App* command) {
    return command->remaining();
}

bool ParseSheetCall(const std::string& command, std::vector<std::string> words, SheetCall* call,
                    std::string* problem) {
    if (command == "gpib-intf") {
        const auto key = words.size() == 1 ? CfgParseNumber(words[0], 0xFFFFFFFF) : std::nullopt;
        if (!key) {
            *problem = "gpib-intf takes one KEY; KEY must be a number from 0 to 4294967295";
            return false;
        }
        call->interface = true;
        call->key = *key;
        return true;
    }
    if (words.size() == 2 && words[0] == "--resource") {
        call->interfaceType = 7;
        call->resourceName = words[1];
        return true;
    }
    const auto address =
        words.size() == 2 ? CfgParsePackedAddress(words[0], words[1]) : std::nullopt;
    if (!address) {
        *problem = "gpib-vxi takes BOARD LA, numbers from 0 to 255, or --resource NAME";
        return false;
    }
    call->interfaceType = 6;
    call->resource = *address;
    return true;
}

// Targets, files and nothing else, in the order the command takes them.
struct Operands {
    std::vector<CfgTarget> targets;
    std::vector<std::string> files;
};

// pattern: 'T' a target, 'F' a file path.
bool TakeOperands(std::vector<std::string> words, std::string_view pattern, Operands* operands,
                  std::string* problem) {
    for (const char kind : pattern) {
        if (kind == 'F') {
            if (words.empty() || words[0].empty() || words[0][0] == '-') {
                *problem = words.empty() ? "a FILE is missing" : "unknown option " + words[0];
                return false;
            }
            operands->files.push_back(words[0]);
            words.erase(words.begin());
            continue;
        }
        CfgTarget target;
        if (!CfgTakeTarget(words, &target, problem)) {
            return false;
        }
        operands->targets.push_back(target);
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

    struct Flags {
        bool quiet = false;
        bool json = false;
        bool dryRun = false;
    } flags;
    auto command = [&](const char* name, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        sub->allow_extras();
        sub->footer("TARGET is gpib-vxi BOARD LA, --resource NAME, or a backup file.");
        return sub;
    };
    auto quiet = [&](CLI::App* sub) {
        sub->add_flag("-q,--quiet", flags.quiet, "no progress bar during the waits");
    };
    CLI::App* vxi = command("gpib-vxi", "configure a GPIB-VXI controller on its sheets: "
                                        "gpib-vxi BOARD LA or gpib-vxi --resource NAME");
    CLI::App* intf = command("gpib-intf", "configure the GPIB interface KEY: gpib-intf KEY");
    CLI::App* info = command("info", "the VISA library, what it lacks, and every GPIB-VXI "
                                     "instrument it lists with its identification");
    CLI::App* show = command("show", "every field of a configuration: show TARGET");
    CLI::App* backup = command("backup", "save a controller's configuration: backup TARGET FILE");
    CLI::App* restore = command("restore", "write a backup to a controller, only what differs, "
                                           "and read it back: restore FILE TARGET");
    CLI::App* diff = command("diff", "the fields that differ: diff A B (each a TARGET); exit "
                                     "status 0 equal, 1 different, 2 error");
    for (CLI::App* sub : {info, show, backup, restore, diff}) {
        quiet(sub);
    }
    show->add_flag("--json", flags.json, "print the document a backup holds");
    restore->add_flag("--dry-run", flags.dryRun, "print what would change, write nothing");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }

    const std::vector<CLI::App*> parsed = app.get_subcommands();
    if (parsed.empty()) {
        const std::vector<std::string> extra = app.remaining();
        return Usage(extra.empty() ? "no command given" : "unknown command " + extra[0]);
    }
    CLI::App* chosen = parsed.front();
    std::string problem;
    if (chosen == vxi || chosen == intf) {
        SheetCall call;
        if (!ParseSheetCall(chosen->get_name(), Words(chosen), &call, &problem)) {
            return Usage(problem);
        }
        return RunSheets(modulePath, call);
    }

    static constexpr std::pair<const char*, const char*> kPatterns[] = {
        {"info", ""}, {"show", "T"}, {"backup", "TF"}, {"restore", "FT"}, {"diff", "TT"}};
    std::string_view pattern;
    for (const auto& [name, operands] : kPatterns) {
        if (chosen->get_name() == name) {
            pattern = operands;
        }
    }
    Operands operands;
    if (!TakeOperands(Words(chosen), pattern, &operands, &problem)) {
        return Usage(chosen->get_name() + ": " + problem);
    }

    CfgProgress progress(stderr, !flags.quiet && CfgProgress::StderrIsTerminal());
    CfgConnectLink(progress, [&progress](const std::string& text) {
        std::string line = text;
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        progress.ClearLine();
        std::fprintf(stderr, "quillon: %s\n", line.c_str());
    });
    const CfgCommandIo io{stdout, stderr, &progress};
    try {
        if (chosen == info) {
            return CfgInfo(io);
        }
        if (chosen == show) {
            return CfgShow(io, operands.targets[0], flags.json);
        }
        if (chosen == backup) {
            return CfgBackupTo(io, operands.targets[0], operands.files[0]);
        }
        if (chosen == restore) {
            return CfgRestore(io, operands.files[0], operands.targets[0], flags.dryRun);
        }
        return CfgDiff(io, operands.targets[0], operands.targets[1]);
    } catch (const std::exception& e) {
        progress.End();
        std::fprintf(stderr, "quillon: %s\n", e.what());
        return chosen == diff ? kCfgExitUsage : kCfgExitFailed;
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quillon: stopped by an unexpected error\n");
    }
    return kCfgExitFailed;
}
