/*
 * Takes up to two file locks for a session, one for the name as given and one for the controller
 * it resolves to, and keeps them through the open handles until the destructor closes them. The
 * constructor takes the locks, reads what the last holder left, and only then has WriteHolder
 * replace it. MarkConfigMode changes the mark and writes the files again through WriteHolder. A
 * session that does not get its locks keeps the reason for Refusal and never writes to the files.
 */
#include "cli/session_lock.h"

#include "cli/controller_name.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace cli {
namespace {

constexpr std::size_t kMaxEscapedName = 160; // longer names are hashed
constexpr const char* kConfigModeMark = "config";

bool IsSeparator(char c) {
    return c == '/' || c == lock_system::kSeparator;
}

// The folder without the separators that end it: "link/" would open what the link points to.
std::string WithoutTrailingSeparators(std::string path) {
    // One character stays, so that the root folder "/" does not become an empty path.
    while (path.size() > 1 && IsSeparator(path.back())) {
        path.pop_back();
    }
    return path;
}

// What a lock file says: "PID START" and, while the controller is in configuration mode,
// " config PID START" of the session that entered it (this one, or one that died there).
struct Holder {
    long pid = 0;
    long long started = 0;
    bool inConfigMode = false;
    long markPid = 0;
    long long markStarted = 0;
};

Holder ReadHolder(lock_system::Handle file) {
    const std::string text = lock_system::ReadText(file);
    Holder holder;
    if (text.empty()) {
        return holder;
    }
    char mark[16] = {};
    // Shorter lines fill fewer fields: "120 1700" gives 2, "120 1700 config 98 1600" gives 5. The
    // width 15 leaves room in mark for the terminator.
    const int fields = std::sscanf(text.c_str(), "%ld %lld %15s %ld %lld", &holder.pid,
                                   &holder.started, mark, &holder.markPid, &holder.markStarted);
    if (fields < 1 || holder.pid <= 0) {
        return Holder{};
    }
    holder.inConfigMode = fields >= 3 && std::strcmp(mark, kConfigModeMark) == 0;
    // A mark without a complete process and start of its own is put down to the holder: "12 1700
    // config" is read as marked by process 12, started 1700.
    if (holder.inConfigMode && fields < 5) {
        holder.markPid = holder.pid;
        holder.markStarted = holder.started;
    }
    return holder;
}

std::string LocalTime(long long seconds) {
    std::tm parts{};
    char text[32] = "an unknown time";
    if (lock_system::LocalTime(static_cast<std::time_t>(seconds), &parts)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    }
    return text;
}

// Case is folded as in the escaped name, so that DUT and dut get one hash. The inner cast is
// needed because tolower is undefined for negative values.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace

std::string LockFolder() {
    if (const char* folder = std::getenv("QUILLON_LOCK_DIR"); folder != nullptr && *folder) {
        return WithoutTrailingSeparators(folder);
    }
    return lock_system::DefaultFolder();
}

std::string LockFileName(std::string_view resource) {
    if (const std::optional<std::string> canonical = CanonicalControllerName(resource)) {
        // "GPIB-VXI0::5::INSTR" as "gpib-vxi0-5".
        const std::size_t sep = canonical->find("::");
        // The 8 skips "GPIB-VXI". For GPIB-VXI0::5::INSTR sep is 9 and the last "::" is at 12, so
        // the pieces are "0" and, from 11 with length 1, "5".
        return "gpib-vxi" + canonical->substr(8, sep - 8) + "-" +
               canonical->substr(sep + 2, canonical->rfind("::") - sep - 2) + ".lock";
    }
    // The prefix keeps other names apart from the controllers' files. As % is escaped too, an
    // escape cannot be confused with literal text: "a/b" gives name-a%2fb and "a%2fb" gives
    // name-a%252fb.
    std::string escaped = "name-";
    for (const char c : resource) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_') {
            escaped += static_cast<char>(std::tolower(byte));
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", byte);
            escaped += hex;
        }
    }
    if (escaped.size() > kMaxEscapedName) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016llx",
                      static_cast<unsigned long long>(Fnv1a(resource)));
        // 17 is the dash and 16 hex digits: 143 characters are kept and the total is 160 again,
        // before ".lock". The hash covers the whole name, so long names that differ only at the
        // end still get different files.
        escaped.resize(kMaxEscapedName - 17);
        escaped += hash;
    }
    return escaped + ".lock";
}

SessionLock::SessionLock(std::string resource)
    : resource_(std::move(resource)), controller_(resource_), started_(std::time(nullptr)) {
    const std::string folderPath = LockFolder();
    const lock_system::Handle folder = lock_system::OpenFolder(folderPath, &problem_);
    if (folder == lock_system::kNone) {
        return;
    }
    if (Take(folder, folderPath, LockFileName(resource_), &named_)) {
        if (std::string resolved = ResolveControllerName(resource_); !resolved.empty()) {
            controller_ = std::move(resolved);
        }
        const std::string controllerFile = LockFileName(controller_);
        // When both names give one file, it must not be taken twice: flock counts a second open of
        // a file as another holder, and the session would refuse itself.
        if (controllerFile == LockFileName(resource_) ||
            Take(folder, folderPath, controllerFile, &controlled_)) {
            const LockFile& own = controlled_.handle != lock_system::kNone ? controlled_ : named_;
            // Must be read before WriteHolder below overwrites the line. The old mark is then
            // written again beside the new holder, so it outlives this session too if no one
            // clears it.
            if (const Holder last = ReadHolder(own.handle); last.inConfigMode) {
                // Its holder is gone (the lock was free): the mark stays until a close step.
                markPid_ = last.markPid;
                markStarted_ = last.markStarted;
                abandoned_ = "the last session on " + controller_ + " (process " +
                             std::to_string(markPid_) + ", started " + LocalTime(markStarted_) +
                             ") ended without leaving configuration mode";
            }
            state_ = State::Held;
            WriteHolder();
        }
    }
    lock_system::Close(folder);
}

bool SessionLock::Take(lock_system::Handle folder, const std::string& folderPath,
                       const std::string& name, LockFile* file) {
    file->path = folderPath + lock_system::kSeparator + name;
    switch (lock_system::OpenAndLock(folder, file->path, name, &file->handle, &problem_)) {
    case lock_system::Taken::Locked:
        return true;
    case lock_system::Taken::InUse:
        state_ = State::InUse;
        // Gives 0 when the other session has locked the file but not yet written its line; Refusal
        // then names no process. The handle stays open for the destructor to close.
        holder_ = ReadHolder(file->handle).pid;
        return false;
    case lock_system::Taken::Failed:
        break;
    }
    return false;
}

void SessionLock::WriteHolder() {
    const long pid = lock_system::ProcessId();
    char text[lock_system::kMaxLockFileSize];
    std::snprintf(text, sizeof text, "%ld %lld\n", pid, static_cast<long long>(started_));
    char marked[lock_system::kMaxLockFileSize];
    std::snprintf(marked, sizeof marked, "%ld %lld %s %ld %lld\n", pid,
                  static_cast<long long>(started_), kConfigModeMark, markPid_, markStarted_);
    // The mark goes in the controller's own file; the name's file only says who holds it.
    const LockFile& own = controlled_.handle != lock_system::kNone ? controlled_ : named_;
    for (const LockFile* file : {&named_, &controlled_}) {
        if (file->handle == lock_system::kNone) {
            continue;
        }
        // With an alias, the name's file gets "200 1700" while the controller's gets "200 1700
        // config 98 1600".
        const bool mark = markPid_ != 0 && file == &own;
        lock_system::Rewrite(file->handle, mark ? marked : text);
    }
}

void SessionLock::MarkConfigMode(bool inConfigMode) {
    if (state_ != State::Held) {
        return;
    }
    // Either way a mark taken over from an earlier session is replaced; abandoned_ keeps its text.
    markPid_ = inConfigMode ? lock_system::ProcessId() : 0;
    markStarted_ = inConfigMode ? static_cast<long long>(started_) : 0;
    WriteHolder();
}

SessionLock::~SessionLock() {
    for (LockFile* file : {&controlled_, &named_}) {
        if (file->handle == lock_system::kNone) {
            continue;
        }
        // Without State::Held a file may carry the line of the session that does hold it, which
        // must stay. Emptying has to come before Close, which gives up the lock.
        if (state_ == State::Held && markPid_ == 0) {
            // Emptied first, so that no reader takes this process for a holder. A mark of
            // configuration mode stays for the next session to read.
            lock_system::Rewrite(file->handle, {});
        }
        lock_system::Close(file->handle);
    }
}

std::string SessionLock::Refusal() const {
    switch (state_) {
    case State::Held:
        return {};
    case State::InUse:
        // The two names differ only once the name has been resolved. If the lock of "dut" itself
        // is taken, the text says dut; if the controller's is, it says GPIB-VXI0::1::INSTR (as
        // dut).
        return controller_ + (controller_ != resource_ ? " (as " + resource_ + ")" : "") +
               " is in use by another session" +
               (holder_ > 0 ? " (process " + std::to_string(holder_) + ")" : std::string());
    case State::Failed:
        break;
    }
    return "cannot make sure that no other session uses " + resource_ + ": " + problem_;
}

} // namespace cli
