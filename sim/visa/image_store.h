// One controller's non-volatile memory: its image file under the state folder. A store is
// burned into a temporary file of its own first and committed by renaming it over the image,
// so that an interruption at any point leaves the old image whole and two processes storing
// to the same controller never mix their images.
#pragma once

#include "config/cfg_image.h"
#include "sim_config.h"
#include "store_file.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

class ImageStore {
public:
    ImageStore(std::filesystem::path file, int memSizeCode, PowerLoss powerLoss);
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // Reads the image file, or takes the factory image when there is none yet. Temporary
    // files whose writer is gone are removed; those of a store in progress elsewhere are left.
    // Returns false, with the factory image in place and the file left as it is, when the file
    // exists but is damaged; error names the file and what is wrong with it.
    bool Load(std::string* error);

    const CfgImage& image() const { return image_; }
    const std::filesystem::path& file() const { return file_; }

    // Writes image to a new temporary file and flushes it to the disk. The file stays open
    // and locked until it is committed or discarded, which marks it as in use.
    bool Burn(const CfgImage& image, std::string* error);
    // Renames the burned file over the image under the folder's lock; the burned image
    // becomes the image.
    bool Commit(std::string* error);
    // Forgets a burned image that will not be committed, and removes its file.
    void Discard();
    bool burned() const { return temp_.open(); }

    static CfgImage FactoryImage(int memSizeCode);

    // Called with a description just before a requested power loss stops the process.
    void SetPowerLossNotice(std::function<void(std::string_view)> notice) {
        notice_ = std::move(notice);
    }

private:
    void RemoveStaleTemporaries() const;
    void CutPower(PowerLoss point) const;

    std::filesystem::path file_;
    int memSizeCode_;
    PowerLoss powerLoss_;
    CfgImage image_{};
    CfgImage burnedImage_{};
    store_file::TempFile temp_;
    std::function<void(std::string_view)> notice_;
};

// True when the checksum at the image's end matches its first 252 bytes.
bool ChecksumMatches(const CfgImage& image);
std::uint32_t StoredChecksum(const CfgImage& image);

} // namespace sim
