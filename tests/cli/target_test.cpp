// Targets on the command line: a controller by board and logical address or by name, or a
// backup file.
#include "cli/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds word lists to cli::TakeTarget and single words to cli::ParseNumber. An accepted target
// must be consumed from the front of the caller's vector, leaving later words in place, and must
// yield a resource name or a file name. A refused one must return false with a message that
// contains the given fragment. Each case gets its own copy of the words, target and error text, so
// no result carries over.
TEST(Targets, TakeOneTargetFromTheFrontOfTheWords) {
    const struct {
        std::vector<std::string> words;
        bool isFile;
        const char* name;
        std::size_t left;
    } cases[] = {
        {{"gpib-vxi", "1", "2"}, false, "GPIB-VXI1::2::INSTR", 0},
        {{"gpib-vxi", "0x10", "255", "backup.json"}, false, "GPIB-VXI16::255::INSTR", 1},
        {{"--resource", "MyTessel"}, false, "MyTessel", 0},
        {{"backup.json", "gpib-vxi", "0", "0"}, true, "backup.json", 3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.words;
        cli::Target target;
        std::string error;
        ASSERT_TRUE(cli::TakeTarget(words, &target, &error)) << c.words[0] << ": " << error;
        EXPECT_EQ(target.isFile, c.isFile);
        EXPECT_EQ(target.name, c.name);
        EXPECT_EQ(words.size(), c.left);
    }
}

// A board without a logical address gets the same range message as the numbers 256 and -1.
TEST(Targets, RefuseWordsThatAreNoTarget) {
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{}, "a TARGET is missing"},
        {{"gpib-vxi", "256", "0"}, "0 to 255"},
        {{"gpib-vxi", "0"}, "0 to 255"},
        {{"gpib-vxi", "0", "-1"}, "0 to 255"},
        {{"--resource"}, "at most 254 characters"},
        {{"--resource", std::string(255, 'x')}, "at most 254 characters"},
        {{"--jsn"}, "unknown option --jsn"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.words;
        cli::Target target;
        std::string error;
        EXPECT_FALSE(cli::TakeTarget(words, &target, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The limit is inclusive and applies to the value, not its spelling: 0x100 is 256 and fails
// against 255 just as the decimal form does.
TEST(Targets, NumbersAreDecimalOrHexUpToTheirLimit) {
    EXPECT_EQ(cli::ParseNumber("255", 255), 255U);
    EXPECT_EQ(cli::ParseNumber("0xff", 255), 255U);
    EXPECT_EQ(cli::ParseNumber("0XFFFFFFFF", 0xFFFFFFFF), 0xFFFFFFFFU);
    for (const char* bad : {"256", "", "0x", "-1", "1x", " 1", "0x100"}) {
        EXPECT_FALSE(cli::ParseNumber(bad, 255).has_value()) << bad;
    }
}

} // namespace
