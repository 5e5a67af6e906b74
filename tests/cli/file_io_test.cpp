// Reading a small file whole and replacing a file atomically.
#include "cli/file_io.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testos::MakeScratchFolder("tessel-cli-files-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string Content(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
};

TEST_F(Files, AWriteReplacesTheFileWholeAndLeavesNothingBesideIt) {
    const fs::path path = dir / "backup.json";
    std::string error;
    ASSERT_TRUE(CfgWriteFileAtomically(path.string(), "first", &error)) << error;
    ASSERT_TRUE(CfgWriteFileAtomically(path.string(), "second, longer", &error)) << error;
    EXPECT_EQ(Content(path), "second, longer");
    EXPECT_EQ(Entries(), 1U);
    std::string read;
    ASSERT_TRUE(CfgReadFile(path.string(), &read, &error)) << error;
    EXPECT_EQ(read, "second, longer");
}

TEST_F(Files, AFailedWriteSaysWhyAndLeavesTheOldFile) {
    std::string error;
    EXPECT_FALSE(CfgWriteFileAtomically((dir / "absent" / "backup.json").string(), "x", &error));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;

    // A folder where the file should be cannot be replaced by a file.
    fs::create_directories(dir / "taken");
    error.clear();
    EXPECT_FALSE(CfgWriteFileAtomically((dir / "taken").string(), "x", &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_EQ(Entries(), 1U); // no temporary file left behind
}

TEST_F(Files, AReadRefusesWhatIsNoSmallFile) {
    std::string content = "kept";
    std::string error;
    EXPECT_FALSE(CfgReadFile((dir / "absent.json").string(), &content, &error));
    EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
    EXPECT_FALSE(CfgReadFile(dir.string(), &content, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    const fs::path large = dir / "large.json";
    std::ofstream(large) << std::string(kCfgMaxFileSize + 1, ' ');
    EXPECT_FALSE(CfgReadFile(large.string(), &content, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_EQ(content, "kept");
}

} // namespace
