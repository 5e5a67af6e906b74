#include "cli/session_lock_system.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli::lock_system {
namespace {

constexpr const char* kFallbackFolder = "/tmp/quillon-locks";

std::string ErrnoText() {
    return std::strerror(errno);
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

// Opens name in folder, created for every user when it is missing; -1 with errno when not.
int OpenLockFile(int folder, const std::string& name) {
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
    if (fd >= 0) {
        // Every user locks the same file, whoever made it first.
        ::fchmod(fd, 0666);
        return fd;
    }
    if (errno != EEXIST) {
        return -1;
    }
    fd = ::openat(folder, name.c_str(), O_RDWR | kFlags);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // Another user's lock file that we may not write still locks.
        fd = ::openat(folder, name.c_str(), O_RDONLY | kFlags);
    }
    return fd;
}

} // namespace

std::string DefaultFolder() {
    struct stat info {};
    if (::stat("/run/lock", &info) == 0 && S_ISDIR(info.st_mode) &&
        ::access("/run/lock", W_OK | X_OK) == 0) {
        return "/run/lock/quillon";
    }
    return kFallbackFolder;
}

// Opened without following a link in its place: created open to every user with the sticky
// bit, as /tmp is.
Handle OpenFolder(const std::string& path, std::string* problem) {
    // The folders above it as any folder the user makes.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0777);
    }
    const bool created = ::mkdir(path.c_str(), 0777) == 0;
    if (!created && errno != EEXIST) {
        *problem = "cannot create the lock folder " + path + ": " + ErrnoText();
        return kNone;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = "the lock folder " + path +
                   (errno == ELOOP || errno == ENOTDIR ? " is not a folder (a link or a file)"
                                                       : ": " + ErrnoText());
        return kNone;
    }
    if (created) {
        ::fchmod(fd, 01777);
    }
    return fd;
}

Taken OpenAndLock(Handle folder, const std::string& path, const std::string& name, Handle* file,
                  std::string* problem) {
    // Looked at before it is opened, so that no device or FIFO in its place is ever opened.
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const std::string why = NotALockFile(info); !why.empty()) {
            *problem = "the lock file " + path + " " + why;
            return Taken::Failed;
        }
    }
    *file = OpenLockFile(folder, name);
    if (*file < 0) {
        *problem = "cannot open the lock file " + path + ": " + ErrnoText();
        return Taken::Failed;
    }
    if (::fstat(*file, &info) != 0) {
        *problem = "cannot examine the lock file " + path + ": " + ErrnoText();
        return Taken::Failed;
    }
    if (const std::string why = NotALockFile(info); !why.empty()) {
        *problem = "the lock file " + path + " " + why;
        return Taken::Failed;
    }
    while (::flock(*file, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            return Taken::InUse;
        }
        *problem = "cannot lock " + path + ": " + ErrnoText();
        return Taken::Failed;
    }
    return Taken::Locked;
}

std::string ReadText(Handle file) {
    char text[kMaxLockFileSize] = {};
    const ssize_t n = ::pread(file, text, sizeof text, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

void Rewrite(Handle file, const std::string& text) {
    if (::ftruncate(file, 0) == 0 && !text.empty()) {
        [[maybe_unused]] const ssize_t written = ::pwrite(file, text.data(), text.size(), 0);
    }
}

void Close(Handle file) {
    ::close(file);
}

long ProcessId() {
    return static_cast<long>(::getpid());
}

bool LocalTime(std::time_t seconds, std::tm* parts) {
    return ::localtime_r(&seconds, parts) != nullptr;
}

} // namespace cli::lock_system
