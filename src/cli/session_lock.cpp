/*
 * Keeps two sessions off one controller with an exclusive flock on a file named after the
 * resource. The constructor finds the folder, opens the file, checks it, takes the lock and only
 * then writes its process number, which a refused session reads for its message. The lock lives as
 * long as the open descriptor, which the destructor closes. What decides is the kernel's lock, not
 * the file's existence or contents.
 */
#include "cli/session_lock.h"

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

// With ".lock" added a name has at most 165 bytes, below the usual limit of 255 for a file name.
constexpr std::size_t kMaxEscapedName = 160; // longer names are hashed

// A shared folder: created open to every user with the sticky bit, as /tmp is, and refused
// when something other than a folder (a symbolic link, say) stands at its place.
bool EnsureSharedFolder(const std::string& path, std::string* problem) {
    // The folders above it as any folder the user makes.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0777);
    }
    // The umask cuts the mode given to mkdir, so chmod sets it in full, and only for a folder just
    // made here. One that exists already goes on to the check below.
    if (::mkdir(path.c_str(), 0777) == 0) {
        ::chmod(path.c_str(), 01777);
    } else if (errno != EEXIST) {
        *problem = "cannot create the lock folder " + path + ": " + std::strerror(errno);
        return false;
    }
    // lstat, unlike stat, does not follow a symbolic link, so a link to a folder is refused too.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *problem = "the lock folder " + path + " is not a folder";
        return false;
    }
    return true;
}

// Decimal digits only, no sign or blanks. Five digits at most keep the value to 99999, so it
// cannot overflow; leading zeros drop out, "005" giving 5.
std::optional<unsigned> Number(std::string_view text) {
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// "GPIB-VXI[board]::la[::INSTR]" as "gpib-vxi<board>-<la>"; nullopt for any other name.
std::optional<std::string> ControllerKey(std::string_view name) {
    if (!StartsWithNoCase(name, "gpib-vxi")) {
        return std::nullopt;
    }
    // For GPIB-VXI0::005::INSTR this leaves "0::005::INSTR": board 0, then "005::INSTR" with tail
    // at 3, la 5, and the key gpib-vxi0-5.
    name.remove_prefix(8);
    const std::size_t sep = name.find("::");
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view boardText = name.substr(0, sep);
    // A name without a board number means board 0, so gpib-vxi::5 and GPIB-VXI0::5 share a key.
    const std::optional<unsigned> board = boardText.empty() ? 0U : Number(boardText);
    name.remove_prefix(sep + 2);
    const std::size_t tail = name.find("::");
    const std::optional<unsigned> la = Number(name.substr(0, tail));
    // The 7 is the length of "::INSTR"; the exact size refuses anything that follows it.
    if (tail != std::string_view::npos &&
        !(name.size() == tail + 7 && StartsWithNoCase(name.substr(tail + 2), "instr"))) {
        return std::nullopt;
    }
    if (!board || !la) {
        return std::nullopt;
    }
    return "gpib-vxi" + std::to_string(*board) + "-" + std::to_string(*la);
}

// 64-bit FNV-1a over the lowered name, so that long names differing only in case share a file, as
// short ones do. The product wraps modulo 2^64 by design.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
        hash *= 1099511628211ULL;
    }
    return hash;
}

long ReadHolder(int fd) {
    char text[32] = {};
    // One byte less than the zeroed buffer is read, so strtol finds a terminator. An empty file,
    // as when the holder has not written yet, gives 0 for unknown.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) {
        return 0;
    }
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return pid > 0 && end != text ? pid : 0;
}

void WriteHolder(int fd) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    // On a descriptor opened read-only ftruncate fails, and no number is written.
    if (::ftruncate(fd, 0) == 0 && n > 0) {
        // Only for the message of a refused session; a lock without it still holds.
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text, static_cast<std::size_t>(n), 0);
    }
}

} // namespace

// Sessions shut each other out only when they arrive at the same folder, so a QUILLON_LOCK_DIR has
// to be the same for all of them.
std::string LockFolder() {
    if (const char* folder = std::getenv("QUILLON_LOCK_DIR"); folder != nullptr && *folder) {
        return folder;
    }
    struct stat info {};
    if (::stat("/run/lock", &info) == 0 && S_ISDIR(info.st_mode) &&
        ::access("/run/lock", W_OK | X_OK) == 0) {
        return "/run/lock/quillon";
    }
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/quillon-locks";
}

std::string LockFileName(std::string_view resource) {
    if (const std::optional<std::string> key = ControllerKey(resource)) {
        return *key + ".lock";
    }
    // The prefix keeps these names apart from the gpib-vxi keys.
    std::string escaped = "name-";
    for (const char c : resource) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_') {
            escaped += static_cast<char>(std::tolower(byte));
        } else {
            // Room for "%", two digits and the terminator. "/" becomes %2f and "." %2e, so no name
            // can lead out of the folder; "%" itself becomes %25, so an escape cannot be mistaken
            // for plain text.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", byte);
            escaped += hex;
        }
    }
    if (escaped.size() > kMaxEscapedName) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "-%016llx",
                      static_cast<unsigned long long>(Fnv1a(resource)));
        // 143 characters stay and the hash adds 17, a dash and 16 digits, which makes 160 again.
        // The hash covers the whole resource, so long names with the same beginning still differ.
        escaped.resize(kMaxEscapedName - 17);
        escaped += hash;
    }
    return escaped + ".lock";
}

// state_ starts as Failed, so each early return below only has to set problem_.
SessionLock::SessionLock(std::string resource) : resource_(std::move(resource)) {
    const std::string folder = LockFolder();
    if (!EnsureSharedFolder(folder, &problem_)) {
        return;
    }
    const std::string path = folder + "/" + LockFileName(resource_);
    // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
    // descriptor and hold the lock after this process has closed it.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
        // Another user's lock file that we may not write still locks.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    }
    if (fd_ < 0) {
        problem_ = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem_ = "the lock file " + path + " is not a regular file";
        return;
    }
    if (info.st_uid == ::geteuid()) {
        // Every user locks the same file, whoever made it first.
        ::fchmod(fd_, 0666);
    }
    // flock works on a read-only descriptor as well. A signal only means another try; EWOULDBLOCK
    // means that another open descriptor has the lock, be it in this same process.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            state_ = State::InUse;
            holder_ = ReadHolder(fd_);
        } else {
            problem_ = "cannot lock " + path + ": " + std::strerror(errno);
        }
        return;
    }
    // Only after the lock is taken, or a refused session would overwrite the holder's number.
    WriteHolder(fd_);
    state_ = State::Held;
}

// A refused session also has the file open, but its contents belong to the holder, so it only
// closes. The file is not removed: one process could then lock the old file while another locks a
// new one of the same name.
SessionLock::~SessionLock() {
    if (fd_ >= 0) {
        if (state_ == State::Held) {
            // Emptied first, so that no reader takes this process for a holder.
            [[maybe_unused]] const int truncated = ::ftruncate(fd_, 0);
        }
        ::close(fd_);
    }
}

std::string SessionLock::Refusal() const {
    switch (state_) {
    case State::Held:
        return {};
    case State::InUse:
        return resource_ + " is in use by another session" +
               (holder_ > 0 ? " (process " + std::to_string(holder_) + ")" : std::string());
    case State::Failed:
        break;
    }
    // Failed does not say that another session exists, only that this could not be ruled out.
    return "cannot make sure that no other session uses " + resource_ + ": " + problem_;
}

} // namespace cli
