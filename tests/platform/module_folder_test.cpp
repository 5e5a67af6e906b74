// The folder of the module that holds the code: here the test program's own, as the system
// resolved it (on Windows with a drive and backslashes).
#include "platform/module_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

TEST(ThisModuleFolder, IsTheFolderOfTheProgramItIsLinkedInto) {
    const std::string folder = WithSlashes(platform::ThisModuleFolder());
    const std::string expected = PLATFORM_TESTS_DIR;
    ASSERT_GE(folder.size(), expected.size()) << folder;
    // Windows puts a drive letter before the path (Wine: Z:).
    EXPECT_EQ(folder.substr(folder.size() - expected.size()), expected) << folder;
    EXPECT_NE(folder.back(), '/');
}

} // namespace
