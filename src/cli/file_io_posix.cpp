#include "cli/file_io.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// The temporary files' names: kTemporaryPrefix, kTemporaryRandom letters or digits,
// kTemporarySuffix.
constexpr std::string_view kTemporaryPrefix = ".quillon-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandom = 6;
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameTries = 100;

// The named temporary of the write under way, for RemovePendingTemporary: the folder's
// descriptor and the short name, set while g_pendingSet is 1.
volatile std::sig_atomic_t g_pendingSet = 0;
int g_pendingFolder = -1;
char g_pendingName[kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size() + 1];

std::string Cause(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The kind of a file that is not a regular one, as messages name it.
const char* KindOf(mode_t mode) {
    static const struct {
        mode_t type;
        const char* name;
    } kKinds[] = {
        {S_IFDIR, "a folder"},       {S_IFIFO, "a FIFO"},    {S_IFCHR, "a character device"},
        {S_IFBLK, "a block device"}, {S_IFSOCK, "a socket"}, {S_IFLNK, "a symbolic link"},
    };
    for (const auto& kind : kKinds) {
        if ((mode & S_IFMT) == kind.type) {
            return kind.name;
        }
    }
    return "of an unknown kind";
}

std::string NotRegular(const std::string& what, const std::string& path, mode_t mode) {
    return what + " " + path + ": not a regular file (" + KindOf(mode) + ")";
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// New files get the permissions the user's umask gives any new file.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
        return false;
    }
    const std::string_view random = name.substr(kTemporaryPrefix.size(), kTemporaryRandom);
    return random.find_first_not_of(kNameLetters) == std::string_view::npos;
}

std::string NewTemporaryName() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kNameLetters.size() - 1);
    std::string name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryRandom; ++i) {
        name += kNameLetters[pick(generator)];
    }
    name += kTemporarySuffix;
    return name;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries of killed writers in folder: files of our name pattern, ours, that
// no live writer holds. The name is checked to still be the file that was locked, so that a
// writer's new file of the same name is never taken.
void RemoveStaleTemporaries(int folder) {
    const int listed = ::dup(folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    ::rewinddir(entries);
    while (const dirent* entry = ::readdir(entries)) {
        if (!IsTemporaryName(entry->d_name)) {
            continue;
        }
        const Descriptor file(::openat(folder, entry->d_name,
                                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        struct stat named {};
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named)) {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(entries);
}

void SetPending(int folder, const std::string& name) {
    g_pendingSet = 0;
    g_pendingFolder = folder;
    std::snprintf(g_pendingName, sizeof g_pendingName, "%s", name.c_str());
    g_pendingSet = 1;
}

void ClearPending() {
    g_pendingSet = 0;
}

// The file being written: its descriptor, locked, and its name in the folder (empty while it
// has none).
struct Temporary {
    Descriptor fd;
    std::string name;
};

// A new file without a name in folder, locked; false where the file system has none.
bool CreateUnnamed(int folder, Temporary* temporary) {
#if defined(O_TMPFILE)
    temporary->fd.Reset(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (temporary->fd.get() >= 0 && ::flock(temporary->fd.get(), LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    temporary->fd.Reset();
#else
    (void)folder;
    (void)temporary;
#endif
    return false;
}

// A new file of a fresh temporary name in folder, locked. A cleaner of another writer that
// locked and removed it before this writer locked it shows as no link left; the next name is
// tried then.
bool CreateNamed(int folder, Temporary* temporary) {
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name = NewTemporaryName();
        temporary->fd.Reset(::openat(folder, name.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (temporary->fd.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        struct stat info {};
        if (::flock(temporary->fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstat(temporary->fd.get(), &info) == 0 && info.st_nlink > 0) {
            temporary->name = name;
            SetPending(folder, name);
            return true;
        }
    }
    errno = EEXIST;
    return false;
}

// Gives the complete unnamed file a temporary name, through /proc (any user) or directly
// (a user allowed to link any open file).
bool NameUnnamed(int folder, Temporary* temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(temporary->fd.get());
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name = NewTemporaryName();
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST &&
             ::linkat(temporary->fd.get(), "", folder, name.c_str(), AT_EMPTY_PATH) == 0)) {
            temporary->name = name;
            SetPending(folder, name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Owner, group and permissions of the file it replaces (existing), or a new file's; then the
// content, flushed to disk.
bool Fill(int fd, const struct stat* existing, const std::string& content) {
    mode_t mode = NewFileMode();
    if (existing != nullptr) {
        mode = existing->st_mode & 0777;
        if (::fchown(fd, existing->st_uid, existing->st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
            // Another group: it gets no more than others had.
            mode &= ~(070 & ~((mode & 07) << 3));
        }
    }
    return ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
}

// Where a write to path goes: the file itself or, for a symbolic link, its target; with the
// existing file's status when there is one.
struct Destination {
    std::filesystem::path file;
    bool exists = false;
    struct stat info {};
};

bool FindDestination(const std::string& path, Destination* out, std::string* error) {
    if (std::filesystem::path(path).filename().empty()) {
        *error = "cannot write " + path + ": it names a folder, not a file";
        return false;
    }
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            *error = Cause("cannot write", path);
            return false;
        }
        out->file = path;
        return true;
    }
    out->file = path;
    if (S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            *error = errno == ENOENT ? "cannot write " + path + ": a symbolic link to nothing"
                                     : Cause("cannot follow the symbolic link", path);
            return false;
        }
        out->file = resolved;
        std::free(resolved);
    }
    if (::stat(out->file.c_str(), &out->info) != 0) {
        *error = Cause("cannot write", path);
        return false;
    }
    out->exists = true;
    if (!S_ISREG(out->info.st_mode)) {
        *error = NotRegular("cannot replace", path, out->info.st_mode);
        return false;
    }
    if (::faccessat(AT_FDCWD, out->file.c_str(), W_OK, AT_EACCESS) != 0) {
        *error = Cause("cannot replace", path);
        return false;
    }
    if ((out->info.st_mode & 0222) == 0) {
        *error = "cannot replace " + path + ": the file is read-only";
        return false;
    }
    return true;
}

} // namespace

bool ReadFile(const std::string& path, std::string* content, std::string* error) {
    // The kind first, so that nothing is opened that could block or act on being opened.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        *error = NotRegular("cannot read", path, named.st_mode);
        return false;
    }
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        *error = Cause("cannot open", path);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        *error = Cause("cannot read", path);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = NotRegular("cannot read", path, info.st_mode);
        return false;
    }
    const std::string tooLarge = "cannot read " + path + ": larger than " +
                                 std::to_string(kMaxFileSize) + " bytes, no backup is that large";
    if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) {
        *error = tooLarge;
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *error = Cause("cannot read", path);
            return false;
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > kMaxFileSize) {
            *error = tooLarge;
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    *content = std::move(text);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    Destination destination;
    if (!FindDestination(path, &destination, error)) {
        return false;
    }
    const std::filesystem::path folderPath = destination.file.has_parent_path()
                                                 ? destination.file.parent_path()
                                                 : std::filesystem::path(".");
    const std::string base = destination.file.filename().string();
    const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        *error = Cause("cannot open the folder", folderPath.string());
        return false;
    }
    RemoveStaleTemporaries(folder.get());

    const struct stat* existing = destination.exists ? &destination.info : nullptr;
    Temporary temporary;
    const auto fail = [&](const std::string& what, const std::string& name) {
        *error = Cause(what, name);
        ClearPending();
        if (!temporary.name.empty()) {
            ::unlinkat(folder.get(), temporary.name.c_str(), 0);
        }
        return false;
    };
    // An unnamed file that cannot be named after all is written again under a name.
    const bool unnamed = CreateUnnamed(folder.get(), &temporary);
    if (unnamed &&
        (!Fill(temporary.fd.get(), existing, content) || !NameUnnamed(folder.get(), &temporary))) {
        temporary.fd.Reset();
    }
    if (temporary.name.empty()) {
        if (!CreateNamed(folder.get(), &temporary)) {
            return fail("cannot create a file in", folderPath.string());
        }
        if (!Fill(temporary.fd.get(), existing, content)) {
            return fail("cannot write", (folderPath / temporary.name).string());
        }
    }
    // Killed from here on, the temporary is left for the next write to remove.
    ClearPending();
    if (::renameat(folder.get(), temporary.name.c_str(), folder.get(), base.c_str()) != 0) {
        return fail("cannot replace", path);
    }
    // The rename itself reaches the disk with the folder.
    ::fsync(folder.get());
    return true;
}

bool CanCreateFileIn(const std::string& folderPath, std::string* error) {
    const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        *error = Cause("cannot open the folder", folderPath);
        return false;
    }
    Temporary temporary;
    if (!CreateNamed(folder.get(), &temporary)) {
        *error = Cause("cannot create files in", folderPath);
        return false;
    }
    ::unlinkat(folder.get(), temporary.name.c_str(), 0);
    ClearPending();
    return true;
}

void RemovePendingTemporary() {
    if (g_pendingSet != 0) {
        ::unlinkat(g_pendingFolder, g_pendingName, 0);
        g_pendingSet = 0;
    }
}

} // namespace cli
