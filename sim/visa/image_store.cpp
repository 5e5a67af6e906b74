/*
 * Keeps one controller's 256-byte image in memory and moves it to and from its file. A store takes
 * two calls in order: Burn fills and flushes a temporary file and remembers the bytes, then Commit
 * renames that file into place and only then changes the image in memory. Load begins with the
 * factory image and gives it up only for a file of the right size and checksum. Load and Burn both
 * drop an earlier uncommitted burn through Discard. CutPower sits at three points of the store and
 * acts at the one the configuration asks for.
 */
#include "image_store.h"

#include "config/cfg_factory.h"

#include "store_file.h"

#include <cstdio>
#include <system_error>

namespace sim {
namespace {

constexpr const char kFactoryNote[] =
    "; the controller starts from the factory image and the file is kept until the next store";

using store_file::FolderLock;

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

// The factory image is in place from construction, so image() can be read even before Load has
// run.
ImageStore::ImageStore(std::filesystem::path file, int memSizeCode, PowerLoss powerLoss)
    : file_(std::move(file)), memSizeCode_(memSizeCode), powerLoss_(powerLoss),
      image_(FactoryImage(memSizeCode)) {}

// Returns at once unless point is the configured one, so Burn and Commit can call it without
// asking first. The notice goes out before the cut, because the process does not outlive it.
void ImageStore::CutPower(PowerLoss point) const {
    if (powerLoss_ != point) {
        return;
    }
    if (notice_) {
        notice_(point == PowerLoss::MidTemp        ? "power lost while burning the image"
                : point == PowerLoss::BeforeRename ? "power lost before the commit"
                                                   : "power lost after the commit");
    }
    store_file::CutPower();
}

// Temporary files of this image whose writer is gone.
void ImageStore::RemoveStaleTemporaries() const {
    // The added dot keeps apart images whose names begin alike: for "a.img" the prefix "a.img."
    // does not fit "a.img2.1.tmp".
    const std::string prefix = file_.filename().string() + ".";
    std::error_code code;
    // With an error code instead of exceptions, a folder that does not exist yet simply leaves the
    // loop unentered, and a failing increment ends it.
    std::filesystem::directory_iterator it(file_.parent_path(), code);
    for (; !code && it != std::filesystem::directory_iterator(); it.increment(code)) {
        const std::filesystem::path path = it->path();
        const std::string name = path.filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
            continue;
        }
        store_file::RemoveIfAbandoned(path);
    }
}

bool ImageStore::Load(std::string* error) {
    // Reset first, so that each failing return below leaves the factory image and not the one from
    // an earlier Load.
    image_ = FactoryImage(memSizeCode_);
    Discard();
    const FolderLock lock(file_.parent_path());
    RemoveStaleTemporaries();
    CfgImage stored{};
    std::size_t got = 0;
    std::string reason;
    switch (store_file::ReadImageFile(file_, &stored, &got, &reason)) {
    case store_file::ReadResult::Missing:
        // No file yet is an ordinary first start, not damage; the file is first created by a
        // commit.
        return true;
    case store_file::ReadResult::Folder:
        *error = file_.string() + " is a folder, not an image file" + kFactoryNote;
        return false;
    case store_file::ReadResult::Failed:
        *error = reason + kFactoryNote;
        return false;
    case store_file::ReadResult::Read:
        break;
    }
    // The size comes before the checksum because a short file fills only part of stored, and a
    // checksum over the rest would say nothing about the file.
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

bool ImageStore::Burn(const CfgImage& image, std::string* error) {
    Discard();
    std::error_code code;
    // Caught here, the mistake is reported before anything is written, and not when Commit tries
    // to rename over a folder.
    if (std::filesystem::is_directory(file_, code)) {
        *error = file_.string() + " is a folder where the image file goes";
        return false;
    }
    std::filesystem::create_directories(file_.parent_path(), code);
    if (code) {
        *error = "cannot create " + file_.parent_path().string() + ": " + code.message();
        return false;
    }
    if (!temp_.Create(file_, error)) {
        return false;
    }
    // The image goes out in two halves so that a MidTemp cut finds exactly 128 of the 256 bytes
    // written; the flush before the cut pushes them out of the buffers.
    const std::size_t half = image.size() / 2;
    bool ok = temp_.Write(image.data(), half);
    if (ok && powerLoss_ == PowerLoss::MidTemp) {
        temp_.Flush();
        CutPower(PowerLoss::MidTemp);
    }
    ok = ok && temp_.Write(image.data() + half, image.size() - half);
    ok = ok && temp_.Flush();
    // The error text is taken before Discard, whose own file calls could replace the system's last
    // error.
    if (!ok) {
        *error = store_file::LastErrorText("cannot write " + temp_.path().string());
        Discard();
        return false;
    }
    // Kept apart from image_ until the commit, so image() goes on returning the old contents.
    burnedImage_ = image;
    return true;
}

bool ImageStore::Commit(std::string* error) {
    if (!burned()) {
        *error = "no burned image to commit";
        return false;
    }
    CutPower(PowerLoss::BeforeRename);
    // Held until the function returns, so the name check, the rename and the sync happen under one
    // lock.
    const FolderLock lock(file_.parent_path());
    if (!lock.held()) {
        *error = store_file::LastErrorText("cannot lock " + file_.parent_path().string());
        Discard();
        return false;
    }
    if (!temp_.StillNamed()) {
        *error = temp_.path().string() + " was removed before the commit";
        Discard();
        return false;
    }
    if (!temp_.CommitTo(file_, error)) {
        return false;
    }
    lock.Sync();
    image_ = burnedImage_;
    CutPower(PowerLoss::AfterRename);
    return true;
}

// Load and Burn call this with no burn pending as well. burnedImage_ keeps its old bytes, which is
// harmless because burned() looks only at the temporary file.
void ImageStore::Discard() {
    temp_.Remove();
}

} // namespace sim
