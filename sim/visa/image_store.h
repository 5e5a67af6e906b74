// One controller's non-volatile memory: its image file under the state folder. A store is
// burned into a temporary file first and committed by renaming it over the image, so that an
// interruption at any point leaves the old image whole.
#pragma once

#include "config/cfg_image.h"
#include "sim_config.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace sim {

class ImageStore {
public:
    ImageStore(std::filesystem::path file, int memSizeCode, PowerLoss powerLoss);

    // Reads the image file, or takes the factory image when there is none yet. A temporary
    // file left by an interrupted store is removed. Returns false, with the factory image in
    // place, when the file exists but cannot be used.
    bool Load(std::string* error);

    const CfgImage& image() const { return image_; }
    const std::filesystem::path& file() const { return file_; }

    // Writes image to the temporary file and flushes it to the disk.
    bool Burn(const CfgImage& image, std::string* error);
    // Renames the burned file over the image; the burned image becomes the image.
    bool Commit(std::string* error);
    // Forgets a burned image that will not be committed.
    void Discard();
    bool burned() const { return burned_; }

    static CfgImage FactoryImage(int memSizeCode);

    // Called with a description just before a requested power loss stops the process.
    void SetPowerLossNotice(std::function<void(std::string_view)> notice) {
        notice_ = std::move(notice);
    }

private:
    std::filesystem::path TempFile() const;
    void CutPower(PowerLoss point) const;

    std::filesystem::path file_;
    int memSizeCode_;
    PowerLoss powerLoss_;
    CfgImage image_{};
    CfgImage burnedImage_{};
    bool burned_ = false;
    std::function<void(std::string_view)> notice_;
};

// True when the checksum at the image's end matches its first 252 bytes.
bool ChecksumMatches(const CfgImage& image);
std::uint32_t StoredChecksum(const CfgImage& image);

} // namespace sim
