// The progress bar: drawn with the step's name and the time left only when asked to show.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
        text += static_cast<char>(ch);
    }
    return text;
}

TEST(Progress, ShowsTheStepAndTheTimeLeftThenClearsItsLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        CfgProgress progress(file, true);
        progress.Begin("reading GPIB-VXI0::0::INSTR", 250);
        progress.Sleep(150); // two redraws: 100 ms and 50 ms
        progress.End();
    }
    const std::string text = Written(file);
    EXPECT_NE(text.find("reading GPIB-VXI0::0::INSTR [........................] 0.2 s left"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0.1 s left"), std::string::npos) << text;
    EXPECT_NE(text.find("[##############..........] 0.1 s left"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K"); // the line is cleared at the end
    std::fclose(file);
}

TEST(Progress, DrawsNothingWhenNotShown) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        CfgProgress progress(file, false);
        progress.Begin("writing", 20);
        progress.Sleep(20);
        progress.ClearLine();
        progress.End();
    }
    EXPECT_EQ(Written(file), "");
    std::fclose(file);
}

} // namespace
