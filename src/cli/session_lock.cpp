#include "cli/session_lock.h"

#include "cli/controller_name.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr std::size_t kMaxEscapedName = 160; // longer names are hashed
// A lock file holds one short line; anything longer is some other file.
constexpr off_t kMaxLockFileSize = 64;
constexpr const char* kFallbackFolder = "/tmp/quillon-locks";
constexpr const char* kConfigModeMark = "config";

std::string ErrnoText() {
    return std::strerror(errno);
}

// The folder without the slashes that end it: "link/" would open what the link points to.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The shared folder, opened without following a link in its place: created open to every user
// with the sticky bit, as /tmp is. -1 with *problem set when it cannot be used.
int OpenSharedFolder(const std::string& path, std::string* problem) {
    // The folders above it as any folder the user makes.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0777);
    }
    const bool created = ::mkdir(path.c_str(), 0777) == 0;
    if (!created && errno != EEXIST) {
        *problem = "cannot create the lock folder " + path + ": " + ErrnoText();
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = "the lock folder " + path +
                   (errno == ELOOP || errno == ENOTDIR ? " is not a folder (a link or a file)"
                                                       : ": " + ErrnoText());
        return -1;
    }
    if (created) {
        ::fchmod(fd, 01777);
    }
    return fd;
}

// Why the file at info is no lock file of ours; empty when it may be one.
std::string NotALockFile(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) {
        return "is not a regular file";
    }
    if (info.st_nlink != 1) {
        return "has " + std::to_string(info.st_nlink) + " links (a lock file has one)";
    }
    if (info.st_size > kMaxLockFileSize) {
        return "holds " + std::to_string(info.st_size) +
               " bytes (a lock file holds one short line)";
    }
    return {};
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

Holder ReadHolder(int fd) {
    char text[kMaxLockFileSize + 1] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    Holder holder;
    if (n <= 0) {
        return holder;
    }
    char mark[16] = {};
    const int fields = std::sscanf(text, "%ld %lld %15s %ld %lld", &holder.pid, &holder.started,
                                   mark, &holder.markPid, &holder.markStarted);
    if (fields < 1 || holder.pid <= 0) {
        return Holder{};
    }
    holder.inConfigMode = fields >= 3 && std::strcmp(mark, kConfigModeMark) == 0;
    if (holder.inConfigMode && fields < 5) {
        holder.markPid = holder.pid;
        holder.markStarted = holder.started;
    }
    return holder;
}

std::string LocalTime(long long seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "an unknown time";
    if (::localtime_r(&time, &parts) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    }
    return text;
}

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
        return WithoutTrailingSlashes(folder);
    }
    struct stat info {};
    if (::stat("/run/lock", &info) == 0 && S_ISDIR(info.st_mode) &&
        ::access("/run/lock", W_OK | X_OK) == 0) {
        return "/run/lock/quillon";
    }
    return kFallbackFolder;
}

std::string LockFileName(std::string_view resource) {
    if (const std::optional<std::string> canonical = CanonicalControllerName(resource)) {
        // "GPIB-VXI0::5::INSTR" as "gpib-vxi0-5".
        const std::size_t sep = canonical->find("::");
        return "gpib-vxi" + canonical->substr(8, sep - 8) + "-" +
               canonical->substr(sep + 2, canonical->rfind("::") - sep - 2) + ".lock";
    }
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
        escaped.resize(kMaxEscapedName - 17);
        escaped += hash;
    }
    return escaped + ".lock";
}

SessionLock::SessionLock(std::string resource)
    : resource_(std::move(resource)), controller_(resource_), started_(std::time(nullptr)) {
    const std::string folderPath = LockFolder();
    const int folder = OpenSharedFolder(folderPath, &problem_);
    if (folder < 0) {
        return;
    }
    if (Take(folder, folderPath, LockFileName(resource_), &named_)) {
        if (std::string resolved = ResolveControllerName(resource_); !resolved.empty()) {
            controller_ = std::move(resolved);
        }
        const std::string controllerFile = LockFileName(controller_);
        if (controllerFile == LockFileName(resource_) ||
            Take(folder, folderPath, controllerFile, &controlled_)) {
            const LockFile& own = controlled_.fd >= 0 ? controlled_ : named_;
            if (const Holder last = ReadHolder(own.fd); last.inConfigMode) {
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
    ::close(folder);
}

bool SessionLock::Take(int folder, const std::string& folderPath, const std::string& name,
                       LockFile* file) {
    file->path = folderPath + "/" + name;
    // Looked at before it is opened, so that no device or FIFO in its place is ever opened.
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const std::string why = NotALockFile(info); !why.empty()) {
            problem_ = "the lock file " + file->path + " " + why;
            return false;
        }
    }
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = true;
    file->fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
    if (file->fd < 0 && errno == EEXIST) {
        created = false;
        file->fd = ::openat(folder, name.c_str(), O_RDWR | kFlags);
        if (file->fd < 0 && (errno == EACCES || errno == EROFS)) {
            // Another user's lock file that we may not write still locks.
            file->fd = ::openat(folder, name.c_str(), O_RDONLY | kFlags);
        }
    }
    if (file->fd < 0) {
        problem_ = "cannot open the lock file " + file->path + ": " + ErrnoText();
        return false;
    }
    if (::fstat(file->fd, &info) != 0) {
        problem_ = "cannot examine the lock file " + file->path + ": " + ErrnoText();
        return false;
    }
    if (const std::string why = NotALockFile(info); !why.empty()) {
        problem_ = "the lock file " + file->path + " " + why;
        return false;
    }
    if (created) {
        // Every user locks the same file, whoever made it first.
        ::fchmod(file->fd, 0666);
    }
    while (::flock(file->fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            state_ = State::InUse;
            holder_ = ReadHolder(file->fd).pid;
        } else {
            problem_ = "cannot lock " + file->path + ": " + ErrnoText();
        }
        return false;
    }
    return true;
}

void SessionLock::WriteHolder() {
    char text[kMaxLockFileSize];
    const int n = std::snprintf(text, sizeof text, "%ld %lld\n", static_cast<long>(::getpid()),
                                static_cast<long long>(started_));
    char marked[kMaxLockFileSize];
    const int m = std::snprintf(marked, sizeof marked, "%ld %lld %s %ld %lld\n",
                                static_cast<long>(::getpid()), static_cast<long long>(started_),
                                kConfigModeMark, markPid_, markStarted_);
    // The mark goes in the controller's own file; the name's file only says who holds it.
    const LockFile& own = controlled_.fd >= 0 ? controlled_ : named_;
    for (const LockFile* file : {&named_, &controlled_}) {
        if (file->fd < 0) {
            continue;
        }
        const bool mark = markPid_ != 0 && file == &own;
        // Only for the messages; a lock without them still holds.
        if (::ftruncate(file->fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written =
                ::pwrite(file->fd, mark ? marked : text, static_cast<std::size_t>(mark ? m : n), 0);
        }
    }
}

void SessionLock::MarkConfigMode(bool inConfigMode) {
    if (state_ != State::Held) {
        return;
    }
    markPid_ = inConfigMode ? static_cast<long>(::getpid()) : 0;
    markStarted_ = inConfigMode ? static_cast<long long>(started_) : 0;
    WriteHolder();
}

SessionLock::~SessionLock() {
    for (LockFile* file : {&controlled_, &named_}) {
        if (file->fd < 0) {
            continue;
        }
        if (state_ == State::Held && markPid_ == 0) {
            // Emptied first, so that no reader takes this process for a holder. A mark of
            // configuration mode stays for the next session to read.
            [[maybe_unused]] const int truncated = ::ftruncate(file->fd, 0);
        }
        ::close(file->fd);
    }
}

std::string SessionLock::Refusal() const {
    switch (state_) {
    case State::Held:
        return {};
    case State::InUse:
        return controller_ + (controller_ != resource_ ? " (as " + resource_ + ")" : "") +
               " is in use by another session" +
               (holder_ > 0 ? " (process " + std::to_string(holder_) + ")" : std::string());
    case State::Failed:
        break;
    }
    return "cannot make sure that no other session uses " + resource_ + ": " + problem_;
}

} // namespace cli
