// The progress bar: drawn with the step's name and the time left only when asked to show.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Draws progress bars into a temporary file and checks the very bytes a terminal would get. A test
// calls Begin to draw the first line, mostly Sleep to redraw it as time passes, then End, and
// Written reads the whole file back. The Progress object lives in an inner block, so it is gone
// before the file is read and closed.
std::string Written(std::FILE* file) {
    // A stream that was written must be flushed or repositioned before it is read, and the rewind
    // also takes reading back to the first byte.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    // An int, so that a byte of 0xFF is not taken for EOF.
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
        text += static_cast<char>(ch);
    }
    return text;
}

TEST(Progress, ShowsTheStepAndTheTimeLeftThenClearsItsLine) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        cli::Progress progress(file, true);
        progress.Begin("reading GPIB-VXI0::0::INSTR", 250);
        progress.Sleep(150); // two redraws: 100 ms and 50 ms
        progress.End();
    }
    const std::string text = Written(file);
    EXPECT_NE(text.find("reading GPIB-VXI0::0::INSTR [........................] 0.2 s left"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0.1 s left"), std::string::npos) << text;
    // 150 of 250 ms is 60 %, and 60 % of 24 cells is 14.4, so 14 are filled.
    EXPECT_NE(text.find("[##############..........] 0.1 s left"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K"); // the line is cleared at the end
    std::fclose(file);
}

TEST(Progress, DrawsNothingWhenNotShown) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        cli::Progress progress(file, false);
        progress.Begin("writing", 20);
        progress.Sleep(20);
        // Even an explicit clear must write nothing here, or hidden progress would still leave
        // control bytes in the output.
        progress.ClearLine();
        progress.End();
    }
    EXPECT_EQ(Written(file), "");
    std::fclose(file);
}

// Every line drawn fits the terminal less its last column, however long the step's name.
TEST(Progress, EveryLineFitsTheTerminal) {
    const std::string longName = "reading --resource " + std::string(200, 'x');
    const struct {
        int columns;
        std::string step;
        // With the 27-character name, the 24-cell bar and the time, a line is 65 wide: it fits the
        // 79 usable columns of 80 but not the 39 of 40, where only the time must stay. An empty
        // text matches any line.
        const char* kept; // what must still show
    } cases[] = {
        {80, "reading GPIB-VXI0::0::INSTR", "reading GPIB-VXI0::0::INSTR ["},
        {40, "reading GPIB-VXI0::0::INSTR", " s left"},
        {80, longName, "... ["},
        {40, longName, " s left"},
        {12, longName, ""},
        {1, longName, ""},
    };
    for (const auto& c : cases) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        {
            cli::Progress progress(file, true, c.columns);
            progress.Begin(c.step, 300);
            progress.Sleep(200);
            progress.End();
        }
        const std::string text = Written(file);
        std::fclose(file);
        std::size_t lines = 0;
        // Each draw starts with the four bytes that clear the line, so what stands between two of
        // them is one drawn line. The piece after the final clear is empty and not counted.
        for (std::size_t at = text.find("\r\033[K"); at != std::string::npos;) {
            const std::size_t next = text.find("\r\033[K", at + 4);
            const std::string line =
                text.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4);
            EXPECT_LE(static_cast<int>(line.size()), std::max(1, c.columns - 1))
                << c.columns << ": " << line;
            EXPECT_EQ(line.find('\n'), std::string::npos);
            if (!line.empty()) {
                ++lines;
                EXPECT_NE(line.find(c.kept), std::string::npos) << c.columns << ": " << line;
            }
            at = next;
        }
        // One line from Begin and two from the 200 ms of Sleep, redrawn every 100 ms.
        EXPECT_GE(lines, 3U) << c.columns;
    }
}

// The step's name comes from outside (a resource name): a terminal sees no control in it.
TEST(Progress, ControlCharactersInTheStepAreSpelledOut) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        cli::Progress progress(file, true, 80);
        progress.Begin("reading \x1b[2J\a", 100);
        progress.End();
    }
    const std::string text = Written(file);
    std::fclose(file);
    EXPECT_NE(text.find("reading \\x1b[2J\\x07 ["), std::string::npos) << text;
    // Looks for the step's own sequence and not for any ESC, since the bar writes ESC itself to
    // clear its line.
    EXPECT_EQ(text.find("\x1b[2J"), std::string::npos);
}

} // namespace
