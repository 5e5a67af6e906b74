#include "image_store.h"

#include "config/cfg_factory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sim {
namespace {

constexpr const char kFactoryNote[] =
    "; the controller starts from the factory image and the file is kept until the next store";

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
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

bool Lock(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// True when path still names the file open at fd.
bool SameFile(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The state folder's lock, held while temporary files are cleaned up and an image is read or
// committed, so that no process removes or replaces a file that another one is using.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0 && !Lock(fd_, LOCK_EX)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Makes a rename in the folder durable.
    void Sync() const { ::fsync(fd_); }

private:
    int fd_;
};

} // namespace

std::uint32_t StoredChecksum(const CfgImage& image) {
    std::uint32_t stored = 0;
    GetBe32(&stored, image.data() + kCfgChecksumOffset);
    return stored;
}

bool ChecksumMatches(const CfgImage& image) {
    return CfgChecksum(image) == StoredChecksum(image);
}

CfgImage ImageStore::FactoryImage(int memSizeCode) {
    CfgRecord record{};
    CfgLoadFactoryDefaultsFor(&record, memSizeCode);
    CfgImage image{};
    CfgEncode(&record, image);
    return image;
}

ImageStore::ImageStore(std::filesystem::path file, int memSizeCode, PowerLoss powerLoss)
    : file_(std::move(file)), memSizeCode_(memSizeCode), powerLoss_(powerLoss),
      image_(FactoryImage(memSizeCode)) {}

ImageStore::~ImageStore() {
    Discard();
}

void ImageStore::CutPower(PowerLoss point) const {
    if (powerLoss_ != point) {
        return;
    }
    if (notice_) {
        notice_(point == PowerLoss::MidTemp        ? "power lost while burning the image"
                : point == PowerLoss::BeforeRename ? "power lost before the commit"
                                                   : "power lost after the commit");
    }
    std::raise(SIGKILL);
}

// A temporary file is in use while its writer holds its lock; the lock goes with the writer's
// process, so a file that can be locked was left by a store that never finished.
void ImageStore::RemoveStaleTemporaries() const {
    const std::string prefix = file_.filename().string() + ".";
    std::error_code code;
    std::filesystem::directory_iterator it(file_.parent_path(), code);
    for (; !code && it != std::filesystem::directory_iterator(); it.increment(code)) {
        const std::filesystem::path path = it->path();
        const std::string name = path.filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (Lock(fd, LOCK_EX | LOCK_NB) && SameFile(fd, path)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

bool ImageStore::Load(std::string* error) {
    image_ = FactoryImage(memSizeCode_);
    Discard();
    const FolderLock lock(file_.parent_path());
    RemoveStaleTemporaries();
    struct stat info {};
    if (::stat(file_.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        *error = ErrnoText("cannot read " + file_.string()) + kFactoryNote;
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = file_.string() + " is a folder, not an image file" + kFactoryNote;
        return false;
    }
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = ErrnoText("cannot read " + file_.string()) + kFactoryNote;
        return false;
    }
    CfgImage stored{};
    std::size_t got = 0;
    bool failed = false;
    while (got <= stored.size()) {
        std::uint8_t extra = 0;
        std::uint8_t* place = got < stored.size() ? stored.data() + got : &extra;
        const std::size_t want = got < stored.size() ? stored.size() - got : 1;
        const ssize_t n = ::read(fd, place, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (failed) {
        *error = ErrnoText("cannot read " + file_.string()) + kFactoryNote;
    }
    ::close(fd);
    if (failed) {
        return false;
    }
    if (got != stored.size()) {
        *error = file_.string() + " holds " +
                 (got > stored.size() ? "more than 256" : std::to_string(got)) +
                 " bytes, not the 256 of an image" + kFactoryNote;
        return false;
    }
    if (!ChecksumMatches(stored)) {
        char text[96];
        std::snprintf(text, sizeof text, " has a wrong checksum (0x%08x stored, 0x%08x computed)",
                      static_cast<unsigned>(StoredChecksum(stored)),
                      static_cast<unsigned>(CfgChecksum(stored)));
        *error = file_.string() + text + kFactoryNote;
        return false;
    }
    image_ = stored;
    return true;
}

bool ImageStore::CreateTemporary(std::string* error) {
    // Another process's clean-up may take a new file before it is locked; then try anew.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = file_.string() + ".XXXXXX.tmp";
        const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd < 0) {
            *error = ErrnoText("cannot create a temporary file beside " + file_.string());
            return false;
        }
        if (Lock(fd, LOCK_EX) && SameFile(fd, name)) {
            ::fchmod(fd, 0644);
            tempFd_ = fd;
            tempFile_ = name;
            return true;
        }
        ::close(fd);
    }
    *error = "cannot keep a temporary file beside " + file_.string();
    return false;
}

bool ImageStore::Burn(const CfgImage& image, std::string* error) {
    Discard();
    std::error_code code;
    if (std::filesystem::is_directory(file_, code)) {
        *error = file_.string() + " is a folder where the image file goes";
        return false;
    }
    std::filesystem::create_directories(file_.parent_path(), code);
    if (code) {
        *error = "cannot create " + file_.parent_path().string() + ": " + code.message();
        return false;
    }
    if (!CreateTemporary(error)) {
        return false;
    }
    const std::size_t half = image.size() / 2;
    bool ok = WriteAll(tempFd_, image.data(), half);
    if (ok && powerLoss_ == PowerLoss::MidTemp) {
        ::fsync(tempFd_);
        CutPower(PowerLoss::MidTemp);
    }
    ok = ok && WriteAll(tempFd_, image.data() + half, image.size() - half);
    ok = ok && ::fsync(tempFd_) == 0;
    if (!ok) {
        *error = ErrnoText("cannot write " + tempFile_.string());
        Discard();
        return false;
    }
    burnedImage_ = image;
    return true;
}

bool ImageStore::Commit(std::string* error) {
    if (!burned()) {
        *error = "no burned image to commit";
        return false;
    }
    CutPower(PowerLoss::BeforeRename);
    const FolderLock lock(file_.parent_path());
    if (!lock.held()) {
        *error = ErrnoText("cannot lock " + file_.parent_path().string());
        Discard();
        return false;
    }
    if (!SameFile(tempFd_, tempFile_)) {
        *error = tempFile_.string() + " was removed before the commit";
        Discard();
        return false;
    }
    std::error_code code;
    std::filesystem::rename(tempFile_, file_, code);
    if (code) {
        *error =
            "cannot rename " + tempFile_.string() + " to " + file_.string() + ": " + code.message();
        Discard();
        return false;
    }
    lock.Sync();
    ::close(tempFd_);
    tempFd_ = -1;
    tempFile_.clear();
    image_ = burnedImage_;
    CutPower(PowerLoss::AfterRename);
    return true;
}

void ImageStore::Discard() {
    if (tempFd_ < 0) {
        return;
    }
    // Only the file this store created is removed, never one that took its name since.
    if (SameFile(tempFd_, tempFile_)) {
        ::unlink(tempFile_.c_str());
    }
    ::close(tempFd_);
    tempFd_ = -1;
    tempFile_.clear();
}

} // namespace sim
