// The image store on its own, on every system it is built for: two stores of one image file in
// one process stand for two processes (a temporary file in use is held through its own open
// file, as another process would hold it), so that the in-use marks, the clean-up and the
// replace are checked under Wine too, where the store tests with peer processes do not run.
#include "image_store.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testos::MakeScratchFolder("tessel-store-");
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ / "gpib-vxi0-0.img";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The factory image with one byte changed and its checksum made right.
    static CfgImage Changed(std::uint8_t value) {
        CfgImage image = sim::ImageStore::FactoryImage(1);
        image[152] = value;
        const std::uint32_t checksum = CfgChecksum(image);
        for (int i = 0; i < 4; ++i) {
            image[kCfgChecksumOffset + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(checksum >> (24 - 8 * i));
        }
        return image;
    }

    std::vector<std::uint8_t> OnDisk() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static std::vector<std::uint8_t> Bytes(const CfgImage& image) {
        return {image.begin(), image.end()};
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == ".tmp") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Stores image through a store of its own, as a session does.
    void Store(const CfgImage& image) {
        sim::ImageStore store(file_, 1, sim::PowerLoss::None);
        std::string error;
        ASSERT_TRUE(store.Burn(image, &error)) << error;
        ASSERT_TRUE(store.Commit(&error)) << error;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(ImageStoreTest, ACommitReplacesTheImageWholeAndLeavesNoTemporaryFile) {
    for (std::uint8_t value : {3, 4}) {
        Store(Changed(value));
        EXPECT_EQ(OnDisk(), Bytes(Changed(value)));
        EXPECT_TRUE(Temporaries().empty());
    }
    sim::ImageStore reader(file_, 1, sim::PowerLoss::None);
    std::string error;
    ASSERT_TRUE(reader.Load(&error)) << error;
    EXPECT_EQ(reader.image(), Changed(4));
}

TEST_F(ImageStoreTest, ABurnedImageIsLeftAloneByAnotherStoreAndCommittedLater) {
    Store(Changed(3));
    sim::ImageStore writer(file_, 1, sim::PowerLoss::None);
    std::string error;
    ASSERT_TRUE(writer.Burn(Changed(5), &error)) << error;
    ASSERT_EQ(Temporaries().size(), 1u);

    // Another store starts: the image is still the old one, the burned file is in use.
    sim::ImageStore other(file_, 1, sim::PowerLoss::None);
    ASSERT_TRUE(other.Load(&error)) << error;
    EXPECT_EQ(other.image(), Changed(3));
    EXPECT_EQ(Temporaries().size(), 1u);
    EXPECT_EQ(OnDisk(), Bytes(Changed(3)));

    ASSERT_TRUE(writer.Commit(&error)) << error;
    EXPECT_EQ(OnDisk(), Bytes(Changed(5)));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(ImageStoreTest, ATemporaryFileNobodyHoldsIsRemovedAtTheNextStart) {
    Store(Changed(3));
    const fs::path stale = dir_ / "gpib-vxi0-0.img.left-behind.tmp";
    const fs::path unrelated = dir_ / "gpib-vxi0-1.img.other.tmp";
    for (const fs::path& path : {stale, unrelated}) {
        std::ofstream(path, std::ios::binary) << "half an image";
    }
    sim::ImageStore store(file_, 1, sim::PowerLoss::None);
    std::string error;
    ASSERT_TRUE(store.Load(&error)) << error;
    EXPECT_FALSE(fs::exists(stale));
    // Only this image's temporary files are its own to clean up.
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_EQ(store.image(), Changed(3));
}

TEST_F(ImageStoreTest, ADiscardedBurnLeavesTheOldImage) {
    Store(Changed(3));
    sim::ImageStore store(file_, 1, sim::PowerLoss::None);
    std::string error;
    ASSERT_TRUE(store.Burn(Changed(6), &error)) << error;
    store.Discard();
    EXPECT_FALSE(store.burned());
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_EQ(OnDisk(), Bytes(Changed(3)));
    EXPECT_FALSE(store.Commit(&error));
    EXPECT_EQ(OnDisk(), Bytes(Changed(3)));
}

TEST_F(ImageStoreTest, AStoreThatCannotBeMadeIsAnError) {
    fs::create_directories(file_);
    sim::ImageStore store(file_, 1, sim::PowerLoss::None);
    std::string error;
    EXPECT_FALSE(store.Burn(Changed(3), &error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_FALSE(store.Load(&error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(ImageStoreTest, ADamagedImageFileIsReportedAndTheFactoryImageTaken) {
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"short", std::string(100, '\x01'), "holds 100 bytes"},
        {"long", std::string(300, '\x01'), "more than 256"},
        {"checksum", std::string(256, '\x01'), "wrong checksum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << c.bytes;
        sim::ImageStore store(file_, 1, sim::PowerLoss::None);
        std::string error;
        EXPECT_FALSE(store.Load(&error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(store.image(), sim::ImageStore::FactoryImage(1));
    }
}

} // namespace
