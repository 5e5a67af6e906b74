// The configuration file's "key = value" lines, and which owners and modes let a configuration
// file be honoured: a file that another user could write would choose the library quillon
// loads into itself.
#include "library_choice.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using library_choice::OwnershipProblem;
using library_choice::ParseSettings;
using testsupport::PrintTo;

struct OwnerCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    uid_t owner;
    mode_t mode;
    uid_t required;
    const char* problem; // a part of the problem; "" when the file may be used
};

class Ownership : public testing::TestWithParam<OwnerCase> {};

TEST_P(Ownership, OnlyTheOwnerMayWrite) {
    const OwnerCase& c = GetParam();
    // The table holds permission bits alone; S_IFREG adds the file type, as in the st_mode that
    // stat gives for a regular file.
    const std::string problem = OwnershipProblem(c.owner, S_IFREG | c.mode, c.required);
    // An empty expectation needs an exact comparison: find("") matches at 0 in any string, so the
    // search below would pass even with a problem reported.
    if (*c.problem == '\0') {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// Rows refused for their mode have the required owner, and rows refused for their owner have no
// write bit for group or others, so each expected text has a single cause. 0664 and 0620 set the
// group's write bit (020), 0646 and 0602 that of others (002). Root is no exception for a user's
// file: owner 0 is refused where 1000 is required.
INSTANTIATE_TEST_SUITE_P(
    Files, Ownership,
    testing::Values(OwnerCase{"system_file_root_0644", 0, 0644, 0, ""},
                    OwnerCase{"system_file_root_0600", 0, 0600, 0, ""},
                    OwnerCase{"system_file_of_a_user", 1000, 0644, 0, "not to root"},
                    OwnerCase{"system_file_group_writable", 0, 0664, 0, "group or others"},
                    OwnerCase{"system_file_world_writable", 0, 0646, 0, "group or others"},
                    OwnerCase{"user_file_0600", 1000, 0600, 1000, ""},
                    OwnerCase{"user_file_read_by_all", 1000, 0644, 1000, ""},
                    OwnerCase{"user_file_of_root", 0, 0644, 1000, "not to user 1000"},
                    OwnerCase{"user_file_of_another", 1001, 0600, 1000, "not to user 1000"},
                    OwnerCase{"user_file_group_writable", 1000, 0620, 1000, "group or others"},
                    OwnerCase{"user_file_world_writable", 1000, 0602, 1000, "group or others"}),
    [](const testing::TestParamInfo<OwnerCase>& param) { return std::string(param.param.name); });

TEST(Settings, KeysCommentsAndBlanks) {
    // The last line has no newline and repeats a key behind a #; read as a setting, it would
    // replace /opt/v/lib/libv.so.
    const library_choice::Settings settings =
        ParseSettings("# the lab's VISA\n\n  visa-library =  /opt/v/lib/libv.so  \n"
                      "gpib-driver-library=libgpib.so\r\n# visa-library = /not/this.so",
                      "f.conf");
    EXPECT_EQ(settings.problems, std::vector<std::string>{});
    EXPECT_EQ(settings.values, (std::vector<std::string>{"/opt/v/lib/libv.so", "libgpib.so"}));
}

TEST(Settings, TheLastOfAKeyCounts) {
    const library_choice::Settings settings =
        ParseSettings("visa-library = /a.so\nvisa-library = /b.so\n", "f.conf");
    // Each key has a fixed place in values, 0 for visa-library and 1 for gpib-driver-library; a
    // key that is not set leaves an empty string there.
    EXPECT_EQ(settings.values[0], "/b.so");
    EXPECT_EQ(settings.values[1], "");
}

TEST(Settings, LinesThatAreNoSettingAreProblems) {
    const library_choice::Settings settings =
        ParseSettings("visa-libary = /a.so\njust words\nvisa-library =\n", "f.conf");
    ASSERT_EQ(settings.problems.size(), 3U);
    // rfind from position 0 can match at the start alone, so this message may go on after the key;
    // the other two are compared whole.
    EXPECT_EQ(settings.problems[0].rfind("f.conf:1: unknown key visa-libary", 0), 0U)
        << settings.problems[0];
    EXPECT_EQ(settings.problems[1], "f.conf:2: no \"key = value\": just words");
    EXPECT_EQ(settings.problems[2], "f.conf:3: visa-library names no library");
    EXPECT_EQ(settings.values[0], "");
}

} // namespace
