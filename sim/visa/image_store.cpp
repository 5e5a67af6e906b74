#include "image_store.h"

#include "config/cfg_factory.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace sim {
namespace {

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

// Makes a rename in folder durable.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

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

std::filesystem::path ImageStore::TempFile() const {
    std::filesystem::path temp = file_;
    temp += ".tmp";
    return temp;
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

bool ImageStore::Load(std::string* error) {
    image_ = FactoryImage(memSizeCode_);
    burned_ = false;
    std::error_code ignored;
    std::filesystem::remove(TempFile(), ignored);
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;
        }
        *error = ErrnoText("cannot read " + file_.string());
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
    ::close(fd);
    if (failed || got != stored.size()) {
        *error = file_.string() + " does not hold a 256-byte image; the factory image is used";
        return false;
    }
    image_ = stored;
    return true;
}

bool ImageStore::Burn(const CfgImage& image, std::string* error) {
    burned_ = false;
    std::error_code code;
    std::filesystem::create_directories(file_.parent_path(), code);
    if (code) {
        *error = "cannot create " + file_.parent_path().string() + ": " + code.message();
        return false;
    }
    const std::filesystem::path temp = TempFile();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = ErrnoText("cannot write " + temp.string());
        return false;
    }
    const std::size_t half = image.size() / 2;
    bool ok = WriteAll(fd, image.data(), half);
    if (ok && powerLoss_ == PowerLoss::MidTemp) {
        ::fsync(fd);
        CutPower(PowerLoss::MidTemp);
    }
    ok = ok && WriteAll(fd, image.data() + half, image.size() - half);
    ok = ok && ::fsync(fd) == 0;
    if (!ok) {
        *error = ErrnoText("cannot write " + temp.string());
    }
    if (::close(fd) != 0 && ok) {
        *error = ErrnoText("cannot write " + temp.string());
        ok = false;
    }
    if (!ok) {
        std::filesystem::remove(temp, code);
        return false;
    }
    burnedImage_ = image;
    burned_ = true;
    return true;
}

bool ImageStore::Commit(std::string* error) {
    if (!burned_) {
        *error = "no burned image to commit";
        return false;
    }
    CutPower(PowerLoss::BeforeRename);
    std::error_code code;
    std::filesystem::rename(TempFile(), file_, code);
    if (code) {
        *error = "cannot rename " + TempFile().string() + ": " + code.message();
        Discard();
        return false;
    }
    SyncFolder(file_.parent_path());
    image_ = burnedImage_;
    burned_ = false;
    CutPower(PowerLoss::AfterRename);
    return true;
}

void ImageStore::Discard() {
    if (burned_) {
        std::error_code ignored;
        std::filesystem::remove(TempFile(), ignored);
    }
    burned_ = false;
}

} // namespace sim
