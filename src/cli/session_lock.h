// One session per controller: a lock file per controller in a folder that every user of the
// machine can use, held with the system's file locks, so that the kernel releases it however
// its holder ends. A second session on a controller in use is refused before it sends anything,
// whatever name, alias or spelling it was given. While its controller is in configuration mode
// a session marks its lock file, so that the next session can tell when one died there.
#pragma once

#include "cli/session_lock_system.h"

#include <ctime>
#include <string>
#include <string_view>

namespace cli {

// The folder of the lock files: QUILLON_LOCK_DIR when set, else on Linux quillon/ under
// /run/lock, else /tmp/quillon-locks (one place for every user, whatever their TMPDIR), and on
// Windows quillon\locks under %ProgramData%.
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
        Failed // the lock could not be taken (Refusal() says why)
    };

    // Tries once, without waiting: first the lock of the name as given, then, when the VISA
    // library resolves it to a controller of another name (an alias), that controller's lock.
    explicit SessionLock(std::string resource);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    State state() const { return state_; }
    // What a refused session tells the user, e.g. "GPIB-VXI0::0::INSTR is in use by another
    // session (process 1234)", "GPIB-VXI0::1::INSTR (as dut) is in use ..."; empty when held.
    std::string Refusal() const;
    // The controller's own name when the library resolved one, else the name as given.
    const std::string& controller() const { return controller_; }

    // Marks the lock file while the controller is in configuration mode, and clears the mark.
    void MarkConfigMode(bool inConfigMode);
    // When the last session on this controller ended while in configuration mode: "the last
    // session on GPIB-VXI0::0::INSTR (process 12, started 2027-01-02 10:00:00) ended without
    // leaving configuration mode"; empty otherwise.
    const std::string& abandoned() const { return abandoned_; }

private:
    struct LockFile {
        lock_system::Handle handle = lock_system::kNone;
        std::string path;
    };
    bool Take(lock_system::Handle folder, const std::string& folderPath, const std::string& name,
              LockFile* file);
    void WriteHolder();

    std::string resource_;
    std::string controller_;
    State state_ = State::Failed;
    LockFile named_;      // the lock of the name as given
    LockFile controlled_; // the controller's, when the name resolved to another lock
    long holder_ = 0;     // the process that holds it, 0 when unknown
    std::time_t started_ = 0;
    long markPid_ = 0; // the session that entered configuration mode, 0 when none is marked
    long long markStarted_ = 0;
    std::string problem_;
    std::string abandoned_;
};

} // namespace cli
