#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace platform {

struct ChildProcess::State {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::optional<ProcessEnd> end;
    std::string error;
};

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Reads what fd holds now; closes it at its end or on an error other than "nothing yet".
void Drain(int& fd, std::string* text) {
    char buffer[4096];
    while (fd >= 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 || errno != EAGAIN) {
                CloseFd(fd);
            }
            return;
        }
    }
}

ProcessEnd EndOf(int status) {
    if (WIFSIGNALED(status)) {
        return {true, WTERMSIG(status)};
    }
    return {false, WEXITSTATUS(status)};
}

// Two pipes whose ends are closed in the child, ours not blocking.
bool MakePipes(int out[2], int err[2]) {
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    for (const int fd : {out[0], err[0]}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    CloseFd(state_->out);
    CloseFd(state_->err);
}

const std::string& ChildProcess::error() const {
    return state_->error;
}

long long ChildProcess::id() const {
    return state_->pid > 0 ? state_->pid : 0;
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (!MakePipes(out, err)) {
        state_->error = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // A process group of its own, and SIGPIPE as by default whatever we do with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        state_->error = std::strerror(spawned);
        return false;
    }
    state_->pid = pid;
    state_->out = out[0];
    state_->err = err[0];
    return true;
}

void ChildProcess::Read(std::string* out, std::string* err) {
    Drain(state_->out, out);
    Drain(state_->err, err);
}

bool ChildProcess::reading() const {
    return state_->out >= 0 || state_->err >= 0;
}

void ChildProcess::AskToEnd(int signal) {
    if (state_->pid > 0 && !state_->end) {
        AskProcessToEnd(state_->pid, signal);
    }
}

void ChildProcess::Kill() {
    if (state_->pid > 0 && !state_->end) {
        if (::kill(-state_->pid, SIGKILL) != 0) {
            ::kill(state_->pid, SIGKILL);
        }
    }
}

std::optional<ProcessEnd> ChildProcess::TryWait() {
    if (state_->pid > 0 && !state_->end) {
        int status = 0;
        if (::waitpid(state_->pid, &status, WNOHANG) == state_->pid) {
            state_->end = EndOf(status);
        }
    }
    return state_->end;
}

ProcessEnd ChildProcess::Wait() {
    if (state_->pid <= 0) {
        return {false, 127};
    }
    while (!state_->end) {
        int status = 0;
        const pid_t waited = ::waitpid(state_->pid, &status, 0);
        if (waited == state_->pid) {
            state_->end = EndOf(status);
        } else if (waited < 0 && errno != EINTR) {
            // Reaped elsewhere: its end is not known.
            state_->end = ProcessEnd{false, 127};
        }
    }
    return *state_->end;
}

void WaitForOutput(const std::vector<ChildProcess*>& children, int timeoutMs) {
    std::vector<pollfd> fds;
    for (const ChildProcess* child : children) {
        for (const int fd : {child->state_->out, child->state_->err}) {
            if (fd >= 0) {
                fds.push_back({fd, POLLIN, 0});
            }
        }
    }
    ::poll(fds.data(), fds.size(), timeoutMs);
}

std::string RunningProgramPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

bool AskProcessToEnd(long long id, int signal) {
    if (id <= 0) {
        return false;
    }
    // Its process group where it leads one, else the process alone.
    const auto pid = static_cast<pid_t>(id);
    return ::kill(-pid, signal) == 0 || ::kill(pid, signal) == 0;
}

EndRequest::EndRequest() = default;
EndRequest::~EndRequest() = default;

const std::string& EndRequest::variable() const {
    static const std::string kNone;
    return kNone;
}

const std::string& EndRequest::value() const {
    return value_;
}

bool EndRequest::Raise() {
    return false;
}

bool WatchForEndRequest(void (* /*onRequest*/)()) {
    return false;
}

} // namespace platform
