/*
 * Builds the help texts from the command table. ParseCommandLine sets ProgramOverview below the
 * program's own help, and CommandUsage and CommandNotes around each command's; the manual page
 * uses CommandUsage and the unwrapped CommandNoteParagraphs, since roff fills its own lines. Facts
 * of a single command come from its table entry, and the constants here hold what several commands
 * share. UsageProblem is the common way out for words that are refused.
 */
#include "cli/command_help.h"

#include "cli/commands.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

constexpr const char* kWindow =
    "The Quillon window (needs a display): quillon [--module PATH], with no command: the\n"
    "instruments the VISA library finds, configured, saved and restored from one place.\n";
// Broken by hand to fit the screen: ProgramOverview does not pass its text through Wrapped. Limits
// and exit statuses are repeated here in words, so a change to them in the table needs one here
// too.
constexpr const char* kShared =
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
constexpr const char* kTargetHelp = "TARGET is gpib-vxi BOARD LA, --resource NAME, or a backup "
                                    "file; BOARD and LA are 0 to 255 (decimal, or hex with 0x).";
// Each number is 128 plus the signal's: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1 gives
// 129, SIGQUIT 3 gives 131, SIGPIPE 13 gives 141.
constexpr const char* kSessionExit =
    "130, 143, 129, 131: ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT (141: the output was "
    "closed), after the controller left configuration mode; 2: bad arguments.";
// Where an overview line's summary starts.
constexpr std::size_t kSummaryColumn = 38;

// The overview's heading of the commands a runner runs.
const char* Heading(Runner runner) {
    switch (runner) {
    case Runner::Sheets:
        return "Configure on the sheets (needs a display):\n";
    case Runner::CommandLine:
        break;
    }
    return "From the command line (no display needed):\n";
}

// "quillon [--module PATH] NAME": the sheets load the module.
std::string Called(const Command& command) {
    return std::string("quillon ") + (command.runner == Runner::Sheets ? "[--module PATH] " : "") +
           command.name;
}

// A notes line of the commands that share an option, as "a, b and c".
std::string NamesTaking(const Option& option) {
    std::vector<std::string> names;
    for (const Command& command : Commands()) {
        if (Takes(command, option)) {
            names.emplace_back(command.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined by " and ", those between by ", "; a single name stands alone
        // because the first-name case is tested before the last.
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

} // namespace

int UsageProblem(const std::string& problem) {
    // The status is returned so that a caller can print and leave in one statement.
    std::fprintf(stderr, "quillon: %s\nRun quillon --help for the commands.\n", problem.c_str());
    return kExitUsage;
}

std::string Wrapped(const std::string& text) {
    std::string out;
    // Each character of text yields exactly one in out, a blank at most turned into a line end. So
    // out.size() equals word at the top of the loop, and lineStart is a valid offset in both
    // strings.
    std::size_t lineStart = 0;
    std::size_t word = 0;
    while (word < text.size()) {
        std::size_t end = text.find_first_of(" \n", word);
        end = end == std::string::npos ? text.size() : end;
        // A word that ends at column 78 still fits; one that ends at 79 moves down. With word >
        // lineStart, out's last character is a blank of this line and can become the line end. A
        // word longer than 78 at a line's start stays whole.
        if (end - lineStart > 78 && word > lineStart) {
            out.back() = '\n';
            lineStart = out.size();
        }
        out.append(text, word, end - word);
        if (end < text.size()) {
            out += text[end];
            // A line end already in the text starts the count anew, which keeps the paragraphs
            // apart.
            if (text[end] == '\n') {
                lineStart = out.size();
            }
        }
        word = end + 1;
    }
    return out;
}

std::string CommandUsage(const Command& command) {
    std::string usage = Called(command);
    for (std::size_t i = 0; i < command.forms.size(); ++i) {
        const std::string operands = command.forms[i].operands;
        // info has one form with no operands, so no blank is added: "quillon info [OPTIONS]".
        // backup gives "quillon backup TARGET FILE | --all FOLDER [OPTIONS]".
        usage += (i == 0 ? (operands.empty() ? "" : " ") : " | ") + operands;
    }
    return command.runner == Runner::CommandLine ? usage + " [OPTIONS]" : usage;
}

std::vector<std::string> CommandNoteParagraphs(const Command& command) {
    // Only commands that open a controller from the command line get the shared paragraphs. The
    // sheets' exit text names its signals itself, and info takes no controller.
    const bool session = command.runner == Runner::CommandLine && TakesController(command);
    std::vector<std::string> paragraphs;
    if (session) {
        paragraphs.emplace_back(kTargetHelp);
    }
    paragraphs.push_back("Exit status: " + command.exitStatus +
                         (session ? std::string(" ") + kSessionExit : std::string()));
    return paragraphs;
}

std::string CommandNotes(const Command& command) {
    std::string notes;
    for (const std::string& paragraph : CommandNoteParagraphs(command)) {
        notes += (notes.empty() ? "" : "\n") + paragraph;
    }
    return Wrapped(notes);
}

std::string ProgramOverview() {
    std::string text = kWindow;
    for (const Runner runner : {Runner::Sheets, Runner::CommandLine}) {
        text += Heading(runner);
        for (const Command& command : Commands()) {
            if (command.runner != runner) {
                continue;
            }
            for (const UsageForm& form : command.forms) {
                std::string line = "  " + Called(command);
                line += *form.operands != '\0' ? std::string(" ") + form.operands : "";
                // At least two blanks part the call from its summary. "  quillon show TARGET" is
                // 21 characters and gets 17 blanks; "  quillon [--module PATH] gpib-vxi BOARD LA"
                // is 43, so its summary goes to the next line, at the same column.
                line += line.size() + 2 <= kSummaryColumn
                            ? std::string(kSummaryColumn - line.size(), ' ')
                            : "\n" + std::string(kSummaryColumn, ' ');
                text += line + form.summary + "\n";
            }
        }
    }
    // show is not among these names: its --json is another Option, with another meaning.
    text +=
        "  (" + NamesTaking(DocumentOption()) + " take --json: what was done, as one document)\n";
    return text + kShared;
}

} // namespace cli
