/*
 * Carries one command from its operand words to its exit status. RunCommand reads the operands,
 * then sets up interrupts, progress and the link's messages before the body runs, since the body
 * may open a session at once. The body prints through CommandIo; Result collects what happened
 * alongside, and PrintDocument turns it into JSON for a single session. Standard output thus
 * carries either the words for a person or the document.
 */
#include "cli/command_run.h"

#include "cli/command_help.h"
#include "cli/controller.h"
#include "cli/interrupts.h"
#include "cli/invocation.h"
#include "cli/operands.h"
#include "cli/output.h"
#include "cli/outside_text.h"
#include "cli/progress.h"
#include "cli/result.h"

#include <cstdio>
#include <exception>

namespace cli {
namespace {

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// The link's messages on standard error, clear of the progress bar.
void ConnectLinkToStderr(Progress& progress, Result& result) {
    // The callback holds references to both objects, so the link must not call it after RunCommand
    // has returned.
    ConnectLink(progress, [&progress, &result](const std::string& text) {
        // Trailing line ends are cut off. For text of nothing else the search gives npos, and npos
        // + 1 is 0, so an empty message is kept.
        result.messages.push_back(text.substr(0, text.find_last_not_of('\n') + 1));
        // Line by line, each with what a terminal could act on spelled out: the messages hold
        // names and replies from outside.
        progress.ClearLine();
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            const std::string line = EscapeControls(text.substr(start, end - start));
            // "a\nb" is shown as "quillon: a" and, below it, "  b".
            Write(stderr, (start == 0 ? "quillon: " : "  ") + line + "\n");
            start = end + 1;
        }
    });
}

// The command's result on out: standard output, or, where the document is the output, nowhere,
// as the words a person reads are dropped.
class CommandOutput {
public:
    explicit CommandOutput(bool document) {
        if (document) {
            // If the null device cannot be opened, out falls back to standard error, so the
            // document still has standard output to itself.
            file_ = std::fopen(kNullDevice, "w");
        }
    }
    ~CommandOutput() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    // A copy would close the same file twice.
    CommandOutput(const CommandOutput&) = delete;
    CommandOutput& operator=(const CommandOutput&) = delete;
    std::FILE* out(bool document) const {
        return file_ != nullptr ? file_ : document ? stderr : stdout;
    }

private:
    std::FILE* file_ = nullptr;
};

// The one document of a single session.
void PrintDocument(const Command& command, const Operands& operands, Result& result, int status) {
    // The last target is the one named: for a diff of A and B the document's resource is B.
    result.resource = operands.targets.empty() ? std::string() : operands.targets.back().name;
    result.exitStatus = status;
    std::fputs(ResultsToJson(command.name,
                             operands.files.empty() ? std::string() : operands.files[0], {result},
                             status)
                   .c_str(),
               stdout);
    std::fflush(stdout);
}

} // namespace

int RunCommand(const Command& command, std::vector<std::string> words, const Options& options,
               const std::string& visaLibrary) {
    Operands operands;
    if (command.takesSettings) {
        // Has to come before TakeOperands, which is given the words by move.
        TakeSettings(words, &operands.settings);
    }
    const bool alternative = command.alternativeFlag != nullptr && options.*command.alternativeFlag;
    if (std::string problem; !TakeOperands(
            std::move(words), alternative ? command.alternativeOperands : command.operands,
            &operands, &problem)) {
        return UsageProblem(std::string(command.name) + ": " + problem);
    }

    CatchInterrupts();
    // Progress is shown when asked for as lines, even with --quiet; the bar needs a terminal and
    // no --quiet.
    Progress progress(stderr,
                      options.progressLines || (!options.quiet && Progress::StderrIsTerminal()));
    if (options.progressLines) {
        progress.ReportAsLines();
    }
    Result result;
    ConnectLinkToStderr(progress, result);
    const bool document = options.json && Takes(command, DocumentOption());
    const CommandOutput output(document);
    const CommandIo io{output.out(document), stderr, &progress, &result};
    // Over many, no single document is printed here. restore handles one controller itself, so two
    // are many; diff handles two operands, so three are.
    const bool many = alternative || operands.targets.size() > SingleSessionTargets(command);
    int status = kExitFailed;
    try {
        status = command.run({io, operands, options, visaLibrary});
    } catch (const std::exception& e) {
        // The progress is ended before the message is written, so that the two do not share a
        // line.
        progress.End();
        std::fprintf(stderr, "quillon: %s\n", e.what());
        result.messages.emplace_back(e.what());
        // The table chooses the status: diff uses 2, as its 1 already means different.
        status = command.errorStatus;
    }
    if (document && !many) {
        PrintDocument(command, operands, result, status);
    }
    return status;
}

} // namespace cli
