// A child process with its standard input on the null device and its standard output and error
// on pipes of ours, read without blocking; asked to end politely, killed, waited for, and how it
// ended. On POSIX the child runs in a process group of its own, so that a terminal's Ctrl+C
// reaches it once, through us, and the polite end is a signal to that group. On Windows it runs
// in a console process group of its own and in a job object of its own (a kill ends what it
// started); the polite end is a Ctrl+Break to its group where we share its console, else (a
// window has no console; Wine delivers no Ctrl+Break to one group) an end request: a named event
// the child watches (WatchForEndRequest), named in its environment. Neither system's child is
// ended when its parent ends: it finds its output closed and goes on to its own end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The signal numbers a ProcessEnd carries, the same on every system.
inline constexpr int kSignalInterrupt = 2;  // SIGINT
inline constexpr int kSignalKill = 9;       // SIGKILL
inline constexpr int kSignalTerminate = 15; // SIGTERM

// How a child ended: its exit status, or the signal that ended it. On Windows, a child killed
// through Kill() ended by kSignalKill and one that died of an exception by the nearest signal
// (an access violation as SIGSEGV, an unhandled Ctrl+C or Ctrl+Break as SIGINT).
struct ProcessEnd {
    bool signaled = false;
    int number = 0;
};

class ChildProcess {
public:
    ChildProcess();
    // Closes our ends of the pipes; a child still running goes on without them.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program (a path; no search, no shell) with arguments after its own name. False,
    // with error() saying why, when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments);
    const std::string& error() const;
    // The child's process id; 0 before it started.
    long long id() const;

    // Appends what has arrived on its standard output and error, without waiting.
    void Read(std::string* out, std::string* err);
    // Either pipe is still open: the child (or one it started) may still write.
    bool reading() const;

    // Asks the child to end: POSIX sends signal to its process group; Windows sends Ctrl+Break
    // to its console process group, whatever signal says.
    void AskToEnd(int signal = kSignalTerminate);
    // Ends the child at once, and on Windows every process of its job.
    void Kill();

    // Its end once it has ended, without waiting; nothing while it runs or before it started.
    std::optional<ProcessEnd> TryWait();
    // Waits for its end. A child not started ends as exit status 127.
    ProcessEnd Wait();

private:
    struct State;
    friend void WaitForOutput(const std::vector<ChildProcess*>& children, int timeoutMs);
    std::unique_ptr<State> state_;
};

// Waits until one of children has something to read or a pipe closed, at most timeoutMs.
void WaitForOutput(const std::vector<ChildProcess*>& children, int timeoutMs);

// The end request of one child on Windows, for a child another class starts (the window's
// QProcess): the variable goes into its environment before it starts. Nothing on POSIX, where
// signals do it.
class EndRequest {
public:
    EndRequest();
    ~EndRequest();
    EndRequest(const EndRequest&) = delete;
    EndRequest& operator=(const EndRequest&) = delete;

    // The environment variable that names the request to the child; both empty on POSIX.
    const std::string& variable() const;
    const std::string& value() const;
    // One request, as one Ctrl+Break; false when there is none to raise.
    bool Raise();

private:
    [[maybe_unused]] void* event_ = nullptr; // the event, on Windows
    std::string value_;
};

// The child's side: calls onRequest (on a thread of its own) at each end request its parent
// raises, as a console's handler is called at each Ctrl+Break. False when its parent gave it
// none (it was not started so, or on POSIX).
bool WatchForEndRequest(void (*onRequest)());

// For a child another class started (the window's QProcess), by its process id: POSIX sends
// signal to its process group (or to it alone where it leads none); Windows sends Ctrl+Break to
// its console process group. False when it could not be sent (on Windows: then raise its end
// request).
bool AskProcessToEnd(long long id, int signal = kSignalTerminate);

// The path of the running program, to start it again as a child; empty when the system cannot
// tell. In UTF-8.
std::string RunningProgramPath();

// The command line a Windows program's C run-time splits back into arguments (the first the
// program's name): each quoted where it holds a blank or a quote or is empty, its quotes and
// the backslashes before them escaped as that run-time reads them. No shell takes part.
std::string WindowsCommandLine(const std::vector<std::string>& arguments);

#if defined(_WIN32)
// The flags of CreateProcessW for a child of ours: its console process group, and no console
// window of its own where we have none.
unsigned long ChildCreationFlags();
#endif

} // namespace platform
