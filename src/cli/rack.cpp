/*
 * Runs one command on many controllers at once, each in a child process of its own, and sums up
 * their results. A single loop passes on interrupts, starts children while job slots are free,
 * collects their output, concludes those that ended and redraws the progress block. What is known
 * of a controller gathers in its Child, which the loop's steps and the printing share. When
 * nothing runs and nothing more may start, the results become a table or a JSON document, and one
 * exit status.
 */
#include "cli/rack.h"

#include "cli/child_end.h"
#include "cli/interrupts.h"
#include "cli/outside_text.h"
#include "cli/progress.h"
#include "cli/session_lock.h"
#include "cli/terminal.h"
#include "platform/child_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// The wait of one turn of the loop; interrupts are passed on and children started between two such
// waits.
constexpr int kPollMs = 100;

// One child and what has come of it so far.
struct Child {
    // Points into the caller's list of commands, which must outlive the Child.
    const ChildCommand* command = nullptr;
    std::unique_ptr<platform::ChildProcess> process; // once it started
    std::string outText;                             // its standard output: the JSON document
    ChildReport report; // its standard error: progress lines, its plan and messages
    Clock::time_point started;
    bool finished = false;
    Result result;

    // A child without a process and not finished is still waiting. One that could not be started
    // has a process object but is finished, so it does not count as running.
    bool running() const { return process != nullptr && !finished; }
};

// Starts the child with its output and errors on pipes of ours and no input, in a process
// group of its own, so that a terminal's Ctrl-C reaches it once, through us.
bool Start(const std::string& program, Child& child) {
    child.process = std::make_unique<platform::ChildProcess>();
    // The process object is kept on failure too, because the message below asks it for the error.
    // Marking the child finished keeps the later steps of the loop away from it.
    if (!child.process->Start(program, child.command->arguments)) {
        child.finished = true;
        child.result.outcome = kOutcomeFailed;
        child.result.messages = {"cannot start " + program + ": " + child.process->error()};
        return false;
    }
    child.started = Clock::now();
    return true;
}

// What the child did: its document, or how it ended, as its report tells.
void Conclude(const RackRun& run, Child& child, const platform::ProcessEnd& end) {
    child.finished = true;
    const ChildTask task{child.command->resource, run.command, run.file, run.writes};
    child.result = child.report.Conclude(task, {end.signaled, end.number}, child.outText);
    // Set after the line above, which replaces the whole result and would wipe out the time.
    child.result.seconds = std::chrono::duration<double>(Clock::now() - child.started).count();
}

int TerminalColumns(std::FILE* stream) {
    const int columns = terminal::Columns(stream);
    return columns > 0 ? columns : 80;
}

std::size_t NameWidth(const std::vector<Child>& children) {
    // Ten is the length of the heading "Controller", so the column is never narrower than its
    // title. Names are measured escaped, as they are printed.
    std::size_t width = 10;
    for (const Child& child : children) {
        width = std::max(width, EscapeControls(child.command->resource).size());
    }
    return width;
}

std::string Padded(std::string text, std::size_t width) {
    // Longer text is returned whole, not cut: a caller with a fixed width has to shorten it.
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The block of progress lines, one a controller, redrawn in place.
class Board {
public:
    Board(std::FILE* stream, bool terminal) : stream_(stream), terminal_(terminal) {}

    void Draw(const std::vector<Child>& children) {
        if (!terminal_) {
            return;
        }
        const int columns = TerminalColumns(stream_);
        // Long names get at most half the width in the padding, so that the state keeps room
        // beside them.
        const std::size_t nameWidth =
            std::min<std::size_t>(NameWidth(children), static_cast<std::size_t>(columns) / 2);
        std::string text;
        if (drawn_ > 0) {
            // Each line ends with a line feed, which leaves the cursor just below the block; going
            // up by the number of lines drawn last time returns it to the first one. The first
            // draw has nothing to go back over.
            text += "\r\033[" + std::to_string(drawn_) + "A";
        }
        for (const Child& child : children) {
            const std::string name = Padded(EscapeControls(child.command->resource), nameWidth);
            // The one column taken off is the blank after the name. With 80 columns and a name
            // width of 20, room is 59; ProgressLine fills at most 58 of it, and the line ends at
            // column 79.
            const int room = columns - static_cast<int>(nameWidth) - 1;
            std::string state;
            // Asked before the process: a controller whose result was known beforehand has no
            // process, yet is not waiting.
            if (child.finished) {
                state = OutcomeText(child.result);
            } else if (child.process == nullptr) {
                state = "waiting";
            } else {
                const ChildReport& report = child.report;
                state = ProgressLine(report.step().empty() ? "starting" : report.step(),
                                     report.doneMs(), report.totalMs(), room);
            }
            std::string line = name + " ";
            line += state;
            // A line that wrapped would take two rows of the terminal, and the next redraw would
            // go up too few.
            if (static_cast<int>(line.size()) > columns - 1) {
                line.resize(static_cast<std::size_t>(std::max(1, columns - 1)));
            }
            text += "\r\033[K" + line + "\n";
        }
        drawn_ = static_cast<int>(children.size());
        std::fputs(text.c_str(), stream_);
        std::fflush(stream_);
    }

    // Elsewhere than on a terminal: a line a controller as it ends; its cause is told once, in
    // the table at the end.
    void Ended(const Child& child) {
        if (terminal_) {
            return;
        }
        std::fprintf(stream_, "quillon: %s: %s (%s)\n",
                     EscapeControls(child.command->resource).c_str(),
                     EscapeControls(OutcomeText(child.result, false)).c_str(),
                     Seconds(child.result.seconds).c_str());
        std::fflush(stream_);
    }

private:
    std::FILE* stream_;
    bool terminal_;
    int drawn_ = 0;
};

bool Succeeded(const std::string& command, const Result& result) {
    // A controller that cannot be configured has nothing to back up, so it does not spoil a backup
    // of the whole rack, whatever its child's exit status.
    if (command == "backup" && result.outcome == kOutcomeNotConfigurable) {
        return true;
    }
    return result.exitStatus == 0;
}

void PrintTable(std::FILE* out, const std::vector<Child>& children) {
    const std::size_t nameWidth = NameWidth(children);
    std::string text = Padded("Controller", nameWidth) + "  " + Padded("Time", 8) + "  Outcome\n";
    for (const Child& child : children) {
        text +=
            Padded(EscapeControls(child.command->resource), nameWidth) + "  " +
            Padded(child.process == nullptr && !child.finished ? "" : Seconds(child.result.seconds),
                   8) +
            "  " + EscapeControls(OutcomeText(child.result)) + "\n";
    }
    std::fputs(text.c_str(), out);
}

// Each controller's changes, where its command wrote or would write some.
void PrintChanges(std::FILE* out, const std::vector<Child>& children) {
    for (const Child& child : children) {
        if (child.result.changes.empty()) {
            continue;
        }
        std::string text = "Changes to " + EscapeControls(child.command->resource) + ":\n";
        for (const FieldChange& change : child.result.changes) {
            text += "  " + change.page + ": " + change.name + ": " + EscapeControls(change.before) +
                    " -> " + EscapeControls(change.after) + "\n";
        }
        std::fputs(text.c_str(), out);
    }
}

// The messages the table did not show.
void PrintMessages(std::FILE* err, const std::vector<Child>& children) {
    for (const Child& child : children) {
        std::vector<std::string> messages = child.result.messages;
        // The table has already told the last message as the cause. Only the copy is shortened;
        // the result keeps all its messages.
        if (CauseShown(child.result)) {
            messages.pop_back();
        }
        for (const std::string& message : messages) {
            std::fprintf(err, "quillon: %s: %s\n", EscapeControls(child.command->resource).c_str(),
                         EscapeControls(message).c_str());
        }
    }
}

// The rack's exit status from its children's results.
int ExitStatus(const std::string& command, const std::vector<Result>& results) {
    // An interrupt decides the status before any result is looked at.
    if (Interrupted() != 0) {
        return InterruptedExitStatus(Interrupted());
    }
    bool allGood = true;
    bool anyError = false;
    for (const Result& result : results) {
        const bool good = Succeeded(command, result);
        allGood = allGood && good;
        anyError = anyError || (!good && result.outcome != kOutcomeDifferent);
    }
    if (command == "diff") {
        // For diff, a finding and a fault must stay apart. One equal and one different controller
        // give kExitFailed; add one that could not be read and the status is kExitUsage, even
        // though a difference was found as well.
        return anyError ? kExitUsage : allGood ? kExitOk : kExitFailed;
    }
    return allGood ? kExitOk : kExitFailed;
}

// The children of one rack command, run in steps: start those that may start, poll their
// pipes, reap those that ended, and at the end summarise.
class Rack {
public:
    // Zero jobs means as many as allowed, and a larger number is cut to kMaxJobs. Each result
    // starts as not started, which is what remains if an interrupt comes before the child's turn.
    // A result known beforehand replaces it, and its child is never run.
    Rack(const CommandIo& io, const std::string& program, const RackRun& run,
         const std::vector<ChildCommand>& commands)
        : io_(io), program_(program), run_(run), children_(commands.size()),
          board_(io.err, run.terminal),
          jobs_(std::min<unsigned>(run.jobs == 0 ? kMaxJobs : run.jobs, kMaxJobs)) {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            Child& child = children_[i];
            child.command = &commands[i];
            child.result.resource = commands[i].resource;
            child.result.outcome = kOutcomeNotStarted;
            if (commands[i].known) {
                child.result = *commands[i].known;
                child.finished = true;
            }
        }
    }

    int Run(std::vector<Result>* given) {
        for (;;) {
            ForwardInterrupts();
            // Zero means that nothing runs and that either every child had its turn or an
            // interrupt forbids new ones. After an interrupt the loop therefore goes on until the
            // sessions under way have ended.
            if (StartWaiting() == 0) {
                break;
            }
            Poll();
            Reap();
            board_.Draw(children_);
        }
        // Shows what the last StartWaiting changed, such as a child that failed to start, since
        // the loop ends before its own redraw.
        board_.Draw(children_);
        return Summarise(given);
    }

private:
    // Interrupts reach every session under way; none begins after one.
    void ForwardInterrupts() {
        // Counting, instead of asking whether there was an interrupt, lets a second Ctrl-C reach
        // the children too. Several that arrive within one turn are passed on as one.
        if (InterruptCount() <= forwarded_) {
            return;
        }
        forwarded_ = InterruptCount();
        // Output whose reader has gone counts as an interrupt but is passed on as SIGINT.
        const int signal = Interrupted() == kClosedOutput ? SIGINT : Interrupted();
        for (Child& child : children_) {
            if (child.running()) {
                child.process->AskToEnd(signal);
            }
        }
    }

    // Starts children up to the number of jobs, unless interrupted; the number running.
    std::size_t StartWaiting() {
        std::size_t running = 0;
        for (const Child& child : children_) {
            running += child.running() ? 1 : 0;
        }
        // The interrupt is checked again before each start. With 4 jobs and 2 children running, up
        // to two more begin; a child that is already finished or fails to start takes no slot, and
        // the loop moves on to the next.
        while (Interrupted() == 0 && next_ < children_.size() && running < jobs_) {
            Child& child = children_[next_++];
            if (!child.finished && Start(program_, child)) {
                ++running;
            } else {
                board_.Ended(child);
            }
        }
        return running;
    }

    // Waits a while for the children's output and takes what arrived.
    void Poll() {
        std::vector<platform::ChildProcess*> processes;
        for (Child& child : children_) {
            if (child.running() && child.process->reading()) {
                processes.push_back(child.process.get());
            }
        }
        platform::WaitForOutput(processes, kPollMs);
        for (Child& child : children_) {
            // The child's document gathers in outText until it ends, whereas its errors go to the
            // report on every turn, so that the progress shown is current.
            if (child.running()) {
                std::string err;
                child.process->Read(&child.outText, &err);
                child.report.TakeText(err);
            }
        }
    }

    // Concludes each child that closed both pipes once it has ended.
    void Reap() {
        for (Child& child : children_) {
            // Waiting only after both pipes are closed avoids a deadlock: a child blocked on a
            // full pipe could not end while we waited for it instead of reading.
            if (child.running() && !child.process->reading()) {
                Conclude(run_, child, child.process->Wait());
                board_.Ended(child);
            }
        }
    }

    // The table or the JSON document; the exit status.
    int Summarise(std::vector<Result>* given) const {
        std::vector<Result> results;
        results.reserve(children_.size());
        for (const Child& child : children_) {
            results.push_back(child.result);
        }
        // Worked out once, so that the JSON document and the returned status agree.
        const int status = ExitStatus(run_.command, results);
        if (run_.json) {
            std::fputs(ResultsToJson(run_.command, run_.file, results, status).c_str(), io_.out);
        } else {
            PrintTable(io_.out, children_);
            PrintChanges(io_.out, children_);
            PrintMessages(io_.err, children_);
        }
        std::fflush(io_.out);
        if (given != nullptr) {
            *given = std::move(results);
        }
        return status;
    }

    const CommandIo& io_;
    const std::string& program_;
    const RackRun& run_;
    std::vector<Child> children_;
    Board board_;
    unsigned jobs_;
    // The next child to have its turn; it only moves forward, so no child is started twice.
    std::size_t next_ = 0;
    int forwarded_ = 0;
};

} // namespace

std::string SelfPath() {
    const std::string path = platform::RunningProgramPath();
    return path.empty() ? std::string("quillon") : path;
}

std::string BackupFileName(const std::string& resource) {
    std::string name = LockFileName(resource);
    // Relies on LockFileName ending its names in the five characters ".lock"; a change of that
    // ending has to be made here too.
    name.resize(name.size() - 5); // ".lock"
    return name + ".json";
}

int RunOnRack(const CommandIo& io, const std::string& program, const RackRun& run,
              const std::vector<ChildCommand>& commands, std::vector<Result>* given) {
    // The Rack keeps references to these arguments, which is sound because it lives only within
    // this call.
    return Rack(io, program, run, commands).Run(given);
}

} // namespace cli
