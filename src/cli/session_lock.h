// One session per controller: a lock file per resource name in a folder that every user of
// the machine can use, held with the system's file locks, so that the kernel releases it
// however its holder ends. A second session on a controller in use is refused before it sends
// anything.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The folder of the lock files: QUILLON_LOCK_DIR when set, else quillon/ under /run/lock,
// else under the system's temporary folder.
std::string LockFolder();

// The lock file's name for a resource: names that denote one controller give one file
// (GPIB-VXI0::5::INSTR, gpib-vxi::5, GPIB-VXI0::005); other names are kept apart by an
// escaped or hashed form that never leaves the folder.
std::string LockFileName(std::string_view resource);

class SessionLock {
public:
    enum class State {
        Held,  // this process holds the controller
        InUse, // another session holds it
        Failed // the lock could not be taken (problem() says why)
    };

    // Tries once, without waiting.
    explicit SessionLock(std::string resource);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    State state() const { return state_; }
    // What a refused session tells the user, e.g. "GPIB-VXI0::0::INSTR is in use by another
    // session (process 1234)"; empty when the lock is held.
    std::string Refusal() const;

private:
    std::string resource_;
    State state_ = State::Failed;
    int fd_ = -1;
    long holder_ = 0; // the process that holds it, 0 when unknown
    std::string problem_;
};

} // namespace cli
