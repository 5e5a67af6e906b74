// quillon: with no command the Quillon window; gpib-vxi and gpib-intf the module's sheets (the
// module loaded by file name and its exports called by name, the exit status the function's
// result); any other command the command line, which needs no display (src/cli). The commands,
// their options, help and exit statuses are declared in src/cli/command_table.cpp.
#include "cli/command_help.h"
#include "cli/command_line.h"
#include "cli/command_run.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/controller.h"
#include "cli/sheet_operands.h"
#include "display_probe.h"
#include "library_choice.h"
#include "program_start.h"
#include "sheets.h"
#include "version_text.h"
#include "window/quillon_window.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

// No command: the Quillon window, on a display that is known to open.
int RunWindow(int argc, char** argv, const std::string& modulePath) {
    // Stays in scope until the window's run has returned, so the connection opened by the check is
    // still there while the toolkit makes its own.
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

int RunSheetCommand(const cli::Command& command, const std::vector<std::string>& words,
                    const std::string& modulePath) {
    cli::SheetOperands operands;
    if (std::string problem; !cli::TakeSheetOperands(command, words, &operands, &problem)) {
        return cli::UsageProblem(problem);
    }
    SheetCall call;
    call.interface = operands.interface;
    call.key = operands.key;
    call.interfaceType = operands.controller.interfaceType;
    call.resource = operands.controller.packedAddress;
    call.resourceName = operands.controller.name;
    return RunSheets(modulePath, call);
}

int Run(int argc, char** argv) {
    cli::Options options;
    const cli::ParsedLine parsed = cli::ParseCommandLine(argc, argv, &options);
    if (parsed.exitStatus) {
        return *parsed.exitStatus;
    }
    if (options.version) {
        const std::string& module = options.modulePath;
        std::fputs(VersionText(module.empty() ? DefaultModulePath() : module).c_str(), stdout);
        return cli::kExitOk;
    }
    if (parsed.command == nullptr) {
        LeaveConsoleOfItsOwn();
        return RunWindow(argc, argv, options.modulePath);
    }
    if (parsed.command->runner == cli::Runner::Sheets) {
        return RunSheetCommand(*parsed.command, parsed.words, options.modulePath);
    }
    return cli::RunCommand(*parsed.command, parsed.words, options,
                           library_choice::ChosenFor(cli::VisaLibraryName()).path);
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
