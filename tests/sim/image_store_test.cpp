// The image store on its own, on every system it is built for: two stores of one image file in
// one process stand for two processes (a temporary file in use is held through its own open
// file, as another process would hold it), so that the in-use marks, the clean-up and the
// replace are checked under Wine too, where the store tests with peer processes do not run.
// A watch over the temporary file's steps shows their order and fails one of them on request.
#include "controller.h"
#include "image_store.h"
#include "store_file.h"
#include "support/case_name.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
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
        sim::store_file::SetStepWatch(nullptr);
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

using sim::store_file::FileStep;

// The image reaches the disk before it takes the image's name: the last write is flushed before
// the rename, and the rename comes once, last.
TEST_F(ImageStoreTest, TheBurnedFileIsFlushedBeforeItIsRenamed) {
    std::vector<FileStep> steps;
    sim::store_file::SetStepWatch([&steps](FileStep step) {
        steps.push_back(step);
        return true;
    });
    Store(Changed(3));
    EXPECT_EQ(OnDisk(), Bytes(Changed(3)));
    const auto lastWrite = std::find(steps.rbegin(), steps.rend(), FileStep::Write);
    ASSERT_NE(lastWrite, steps.rend()) << "nothing was written";
    const auto afterWrites = lastWrite.base();
    ASSERT_EQ(std::count(steps.begin(), steps.end(), FileStep::Rename), 1);
    EXPECT_EQ(steps.back(), FileStep::Rename);
    EXPECT_NE(std::find(afterWrites, steps.end(), FileStep::Flush), steps.end())
        << "renamed without a flush after the last write";
}

// A store whose step on the disk fails, as the controller answers it: the write of the command
// that took the step fails with the I/O error status and says why, the old image stays on the
// disk and in use, nothing is left behind, and the next store goes through.
struct FailedStepCase {
    const char* name;
    FileStep step;
    const char* said;
};
using testsupport::PrintTo;

class FailedStep : public ImageStoreTest, public ::testing::WithParamInterface<FailedStepCase> {
protected:
    static sim::IoResult Send(sim::Controller& controller, const std::vector<std::uint8_t>& bytes) {
        return controller.Write(bytes.data(), bytes.size(), true);
    }
    static sim::IoResult Send(sim::Controller& controller, const std::string& text) {
        return Send(controller, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // CONF, 9, the image, 5 and the line feed; the status of the first that fails, with why.
    static sim::IoResult StoreThrough(sim::Controller& controller, const CfgImage& image) {
        sim::IoResult result = Send(controller, "CONF");
        for (const std::vector<std::uint8_t>& command :
             {std::vector<std::uint8_t>{'9'}, Bytes(image), std::vector<std::uint8_t>{'5'},
              std::vector<std::uint8_t>{'\n'}}) {
            if (result.status != VI_SUCCESS) {
                break;
            }
            result = Send(controller, command);
        }
        return result;
    }
};

TEST_P(FailedStep, FailsTheStoreAndKeepsTheOldImage) {
    const FailedStepCase& c = GetParam();
    Store(Changed(3));
    // No waits, so that the commands follow each other at once.
    sim::Controller controller(sim::ControllerConfig{}, sim::Timing{true, 0.0}, dir_);
    std::string error;
    ASSERT_TRUE(controller.Init(&error)) << error;
    ASSERT_EQ(controller.image(), Changed(3));
    const FileStep refused = c.step;
    sim::store_file::SetStepWatch([refused](FileStep step) { return step != refused; });

    const sim::IoResult result = StoreThrough(controller, Changed(5));
    EXPECT_EQ(result.status, VI_ERROR_IO);
    EXPECT_EQ(result.failure.rfind("store failed: ", 0), 0u) << result.failure;
    EXPECT_NE(result.failure.find(c.said), std::string::npos) << result.failure;
    EXPECT_EQ(OnDisk(), Bytes(Changed(3)));
    EXPECT_EQ(controller.image(), Changed(3));
    EXPECT_TRUE(Temporaries().empty());

    sim::store_file::SetStepWatch(nullptr);
    const sim::IoResult again = StoreThrough(controller, Changed(5));
    EXPECT_EQ(again.status, VI_SUCCESS) << again.failure;
    EXPECT_EQ(OnDisk(), Bytes(Changed(5)));
    EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedStep,
                         ::testing::Values(FailedStepCase{"Write", FileStep::Write, "cannot write"},
                                           FailedStepCase{"Flush", FileStep::Flush, "cannot write"},
                                           FailedStepCase{"Rename", FileStep::Rename,
                                                          "cannot rename"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
