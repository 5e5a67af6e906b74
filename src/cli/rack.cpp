#include "cli/rack.h"

#include "cli/child_end.h"
#include "cli/interrupts.h"
#include "cli/outside_text.h"
#include "cli/progress.h"
#include "cli/session_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;

// One child and what has come of it so far.
struct Child {
    const ChildCommand* command = nullptr;
    pid_t pid = -1;
    int out = -1; // its standard output: the JSON document
    int err = -1; // its standard error: progress lines, its plan and messages
    std::string outText;
    ChildReport report;
    Clock::time_point started;
    bool finished = false;
    int status = 0;
    Result result;
};

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Starts the child with its output and errors on pipes of ours and no input, in a process
// group of its own, so that a terminal's Ctrl-C reaches it once, through us.
bool Start(const std::string& program, Child& child) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<std::string> words = {program};
    words.insert(words.end(), child.command->arguments.begin(), child.command->arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&child.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        child.pid = -1;
        return false;
    }
    child.out = out[0];
    child.err = err[0];
    child.started = Clock::now();
    return true;
}

void Drain(int& fd, std::string* text) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        text->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseFd(fd);
    }
}

// What the child did: its document, or how it ended, as its report tells.
void Conclude(const RackRun& run, Child& child) {
    child.finished = true;
    const ChildEnd end{WIFSIGNALED(child.status), WIFSIGNALED(child.status)
                                                      ? WTERMSIG(child.status)
                                                      : WEXITSTATUS(child.status)};
    const ChildTask task{child.command->resource, run.command, run.file, run.writes};
    child.result = child.report.Conclude(task, end, child.outText);
    child.result.seconds = std::chrono::duration<double>(Clock::now() - child.started).count();
}

int TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

std::size_t NameWidth(const std::vector<Child>& children) {
    std::size_t width = 10;
    for (const Child& child : children) {
        width = std::max(width, EscapeControls(child.command->resource).size());
    }
    return width;
}

std::string Padded(std::string text, std::size_t width) {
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
        const std::size_t nameWidth =
            std::min<std::size_t>(NameWidth(children), static_cast<std::size_t>(columns) / 2);
        std::string text;
        if (drawn_ > 0) {
            text += "\r\033[" + std::to_string(drawn_) + "A";
        }
        for (const Child& child : children) {
            const std::string name = Padded(EscapeControls(child.command->resource), nameWidth);
            const int room = columns - static_cast<int>(nameWidth) - 1;
            std::string state;
            if (child.finished) {
                state = OutcomeText(child.result);
            } else if (child.pid < 0) {
                state = "waiting";
            } else {
                const ChildReport& report = child.report;
                state = ProgressLine(report.step().empty() ? "starting" : report.step(),
                                     report.doneMs(), report.totalMs(), room);
            }
            std::string line = name + " ";
            line += state;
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

// A backup of every controller passes over one too old to configure.
bool Succeeded(const std::string& command, const Result& result) {
    if (command == "backup" && result.outcome == Outcome::NotConfigurable) {
        return true;
    }
    return cli::Succeeded(result.outcome, result.exitStatus);
}

void PrintTable(std::FILE* out, const std::vector<Child>& children) {
    const std::size_t nameWidth = NameWidth(children);
    std::string text = Padded("Controller", nameWidth) + "  " + Padded("Time", 8) + "  Outcome\n";
    for (const Child& child : children) {
        text += Padded(EscapeControls(child.command->resource), nameWidth) + "  " +
                Padded(child.pid < 0 && !child.finished ? "" : Seconds(child.result.seconds), 8) +
                "  " + EscapeControls(OutcomeText(child.result)) + "\n";
    }
    std::fputs(text.c_str(), out);
}

} // namespace

std::string SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("quillon");
}

std::string BackupFileName(const std::string& resource) {
    std::string name = LockFileName(resource);
    name.resize(name.size() - 5); // ".lock"
    return name + ".json";
}

int RunOnRack(const CommandIo& io, const std::string& program, const RackRun& run,
              const std::vector<ChildCommand>& commands, std::vector<Result>* given) {
    std::vector<Child> children(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        children[i].command = &commands[i];
        children[i].result.resource = commands[i].resource;
        children[i].result.outcome = Outcome::NotStarted;
        if (commands[i].known) {
            children[i].result = *commands[i].known;
            children[i].finished = true;
        }
    }
    const unsigned jobs = std::min<unsigned>(run.jobs == 0 ? kMaxJobs : run.jobs, kMaxJobs);
    Board board(io.err, run.terminal);
    std::size_t next = 0;
    int forwarded = 0;
    for (;;) {
        // Interrupts reach every session under way; none begins after one.
        if (InterruptCount() > forwarded) {
            forwarded = InterruptCount();
            const int signal = Interrupted() == SIGPIPE ? SIGINT : Interrupted();
            for (const Child& child : children) {
                if (child.pid > 0 && !child.finished) {
                    ::kill(child.pid, signal);
                }
            }
        }
        std::size_t running = 0;
        for (const Child& child : children) {
            running += child.pid > 0 && !child.finished ? 1 : 0;
        }
        while (Interrupted() == 0 && next < children.size() && running < jobs) {
            Child& child = children[next++];
            if (child.finished) {
                board.Ended(child);
            } else if (Start(program, child)) {
                ++running;
            } else {
                child.finished = true;
                child.result.outcome = Outcome::Failed;
                child.result.messages = {"cannot start " + program + ": " + std::strerror(errno)};
                board.Ended(child);
            }
        }
        if (running == 0) {
            break;
        }
        std::vector<pollfd> fds;
        std::vector<std::pair<Child*, bool>> owners; // the child, and whether it is its output
        for (Child& child : children) {
            for (const bool isOut : {true, false}) {
                const int fd = isOut ? child.out : child.err;
                if (fd >= 0) {
                    fds.push_back({fd, POLLIN, 0});
                    owners.emplace_back(&child, isOut);
                }
            }
        }
        ::poll(fds.data(), fds.size(), kPollMs);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            Child& child = *owners[i].first;
            if (owners[i].second) {
                Drain(child.out, &child.outText);
            } else {
                std::string text;
                Drain(child.err, &text);
                child.report.TakeText(text);
            }
        }
        for (Child& child : children) {
            if (child.pid > 0 && !child.finished && child.out < 0 && child.err < 0 &&
                ::waitpid(child.pid, &child.status, 0) == child.pid) {
                Conclude(run, child);
                board.Ended(child);
            }
        }
        board.Draw(children);
    }
    board.Draw(children);

    std::vector<Result> results;
    bool allGood = true;
    bool anyError = false;
    for (const Child& child : children) {
        results.push_back(child.result);
        allGood = allGood && Succeeded(run.command, child.result);
        anyError = anyError || (!Succeeded(run.command, child.result) &&
                                SeverityOf(child.result.outcome) != Severity::Difference);
    }
    int status = kExitOk;
    if (Interrupted() != 0) {
        status = InterruptedExitStatus(Interrupted());
    } else if (run.command == "diff") {
        status = anyError ? kExitUsage : allGood ? kExitOk : kExitFailed;
    } else if (!allGood) {
        status = kExitFailed;
    }
    if (given != nullptr) {
        *given = results;
    }
    if (run.json) {
        std::fputs(ResultsToJson(run.command, run.file, results, status).c_str(), io.out);
    } else {
        PrintTable(io.out, children);
        for (const Child& child : children) {
            if (child.result.changes.empty()) {
                continue;
            }
            std::string text = "Changes to " + EscapeControls(child.command->resource) + ":\n";
            for (const FieldChange& change : child.result.changes) {
                text += "  " + change.page + ": " + change.name + ": " +
                        EscapeControls(change.before) + " -> " + EscapeControls(change.after) +
                        "\n";
            }
            std::fputs(text.c_str(), io.out);
        }
        // The messages the table did not show.
        for (const Child& child : children) {
            std::vector<std::string> messages = child.result.messages;
            if (CauseShown(child.result)) {
                messages.pop_back();
            }
            for (const std::string& message : messages) {
                std::fprintf(io.err, "quillon: %s: %s\n",
                             EscapeControls(child.command->resource).c_str(),
                             EscapeControls(message).c_str());
            }
        }
    }
    std::fflush(io.out);
    return status;
}

} // namespace cli
