/*
 * Keeps a store's files whole on POSIX systems with temporary files, advisory locks and renames. A
 * new image goes through Create, Write, Flush and CommitTo in that order; Write and Flush use the
 * descriptor unchecked, so Create must have succeeded first. The writer's flock marks its
 * temporary file as in use, and the clean-up tells a live file from an abandoned one by trying the
 * same lock. Paths are compared with open descriptors by device and inode, because another process
 * may remove or replace a name at any moment. StepAllowed can refuse a write, flush or rename,
 * which then fails like a real I/O error.
 */
#include "store_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sim::store_file {
namespace {

bool Lock(int fd, int operation) {
    int result = 0;
    // A signal may interrupt a blocking flock, so EINTR means try again. With LOCK_NB a lock held
    // elsewhere gives another errno and ends the loop with false.
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// True when path still names the file open at fd.
bool SameFile(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    // lstat does not follow links, so a symbolic link placed at path does not count as the open
    // file.
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

// Another process's clean-up may take a new file before it is locked; then try anew.
bool TempFile::Create(const std::filesystem::path& image, std::string* error) {
    Remove();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = image.string() + ".XXXXXX.tmp";
        // mkostemps replaces the six X's inside name itself; 4 is the length of the ".tmp" suffix
        // after them.
        const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0) {
            *error = LastErrorText("cannot create a temporary file beside " + image.string());
            return false;
        }
        // The name is checked after locking: a clean-up may have unlinked the file just before,
        // but once the lock is held its own attempt to lock fails. mkostemps creates the file with
        // mode 0600, hence the fchmod.
        if (Lock(fd, LOCK_EX) && SameFile(fd, name)) {
            ::fchmod(fd, 0644);
            file_ = fd;
            path_ = name;
            return true;
        }
        ::close(fd);
    }
    *error = "cannot keep a temporary file beside " + image.string();
    return false;
}

bool TempFile::open() const {
    return file_ >= 0;
}

bool TempFile::Write(const std::uint8_t* data, std::size_t size) {
    if (!StepAllowed(FileStep::Write)) {
        // Callers build their message from errno, so a refused step has to set it.
        errno = EIO;
        return false;
    }
    // write may accept fewer bytes than asked; the loop carries on from the first byte not yet
    // taken.
    while (size > 0) {
        const ssize_t written = ::write(file_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TempFile::Flush() {
    if (!StepAllowed(FileStep::Flush)) {
        errno = EIO;
        return false;
    }
    return ::fsync(file_) == 0;
}

bool TempFile::StillNamed() const {
    return file_ >= 0 && SameFile(file_, path_);
}

bool TempFile::CommitTo(const std::filesystem::path& target, std::string* error) {
    std::error_code code;
    if (StepAllowed(FileStep::Rename)) {
        std::filesystem::rename(path_, target, code);
    } else {
        code = std::make_error_code(std::errc::io_error);
    }
    if (code) {
        *error =
            "cannot rename " + path_.string() + " to " + target.string() + ": " + code.message();
        Remove();
        return false;
    }
    ::close(file_);
    // With file_ at -1 a later Remove does nothing, so the committed file stays.
    file_ = -1;
    path_.clear();
    return true;
}

// Only the file this store created is removed, never one that took its name since.
void TempFile::Remove() {
    if (file_ < 0) {
        return;
    }
    // The check and the unlink come before close, while the lock still keeps other clean-ups away.
    if (SameFile(file_, path_)) {
        ::unlink(path_.c_str());
    }
    ::close(file_);
    file_ = -1;
    path_.clear();
}

FolderLock::FolderLock(const std::filesystem::path& folder)
    : file_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (file_ >= 0 && !Lock(file_, LOCK_EX)) {
        ::close(file_);
        file_ = -1;
    }
}

FolderLock::~FolderLock() {
    if (file_ >= 0) {
        ::close(file_);
    }
}

bool FolderLock::held() const {
    return file_ >= 0;
}

void FolderLock::Sync() const {
    ::fsync(file_);
}

// A temporary file is in use while its writer holds its lock; the lock goes with the writer's
// process, so a file that can be locked was left by a store that never finished.
void RemoveIfAbandoned(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO with this name from blocking the open, and O_NOFOLLOW makes a
    // symbolic link fail here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (Lock(fd, LOCK_EX | LOCK_NB) && SameFile(fd, path)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

ReadResult ReadImageFile(const std::filesystem::path& file, CfgImage* image, std::size_t* got,
                         std::string* error) {
    *got = 0;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return ReadResult::Missing;
        }
        *error = LastErrorText("cannot read " + file.string());
        return ReadResult::Failed;
    }
    if (S_ISDIR(info.st_mode)) {
        return ReadResult::Folder;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = LastErrorText("cannot read " + file.string());
        return ReadResult::Failed;
    }
    bool failed = false;
    // Reads up to one byte more than the image holds, so the caller can tell a file that is too
    // long: for a 4-byte image, *got is 4 for an exact fit and 5 for anything longer.
    while (*got <= image->size()) {
        std::uint8_t extra = 0;
        std::uint8_t* place = *got < image->size() ? image->data() + *got : &extra;
        const std::size_t want = *got < image->size() ? image->size() - *got : 1;
        const ssize_t n = ::read(fd, place, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        *got += static_cast<std::size_t>(n);
    }
    if (failed) {
        *error = LastErrorText("cannot read " + file.string());
    }
    ::close(fd);
    return failed ? ReadResult::Failed : ReadResult::Read;
}

std::string LastErrorText(const std::string& what) {
    // Uses the errno of the last failed call, so call it before anything else can change errno.
    return what + ": " + std::strerror(errno);
}

void CutPower() {
    // SIGKILL cannot be caught, so no destructor or exit handler runs and buffered output is lost,
    // as in a power cut. 137 is 128 + 9, the shell's status for it.
    std::raise(SIGKILL);
    std::_Exit(137);
}

} // namespace sim::store_file
