// A child's progress lines read back by its parent: what Progress writes is what the parser
// reads, and a line that is none is refused, not read as a step at 0 ms.
#include "cli/child_end.h"
#include "cli/progress.h"
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli::kProgressLineMark;

// Checks a child's progress lines in both directions. Progress writes to a temporary file, LinesOf
// splits the text, and ParseProgressLine must give back the same step and counts. A table then
// feeds the parser single lines, good and broken, and the last two tests hand whole chunks of
// child output to a ChildReport, then look at the step it holds and at the messages Conclude puts
// into the result. LinesOf flushes and rewinds the stream itself, and it drops whatever follows
// the last line feed.
std::vector<std::string> LinesOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    // One empty line to begin with, so that back() is valid for the first character. Each '\n'
    // opens another: "a\nb\n" gives "a", "b" and an empty string, which the pop_back removes.
    std::vector<std::string> lines(1);
    for (int ch = std::fgetc(file); ch != EOF; ch = std::fgetc(file)) {
        if (ch == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(ch);
        }
    }
    lines.pop_back(); // after the last '\n'
    return lines;
}

TEST(ProgressLine, ReadsBackWhatAChildWrites) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The block ends Progress before the file is read back and closed, so that it never
        // outlives its stream.
        cli::Progress progress(file, true);
        progress.ReportAsLines();
        progress.Begin("writing GPIB-VXI0::1::INSTR", 150);
        progress.Sleep(150);
        progress.End();
    }
    const std::vector<std::string> lines = LinesOf(file);
    std::fclose(file);
    // With a single line, the check below that the count never falls would have nothing to
    // compare.
    ASSERT_GE(lines.size(), 2U);
    unsigned last = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::optional<cli::ProgressReport> report = cli::ParseProgressLine(line);
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->step, "writing GPIB-VXI0::1::INSTR");
        EXPECT_EQ(report->totalMs, 150U);
        // Equal counts may follow each other, but a count may not fall. After the loop, last holds
        // the count of the final line.
        EXPECT_GE(report->doneMs, last);
        last = report->doneMs;
    }
    EXPECT_EQ(last, 150U) << "the last line tells the step done";
}

// One line and what the parser must make of it. The fields step, doneMs and totalMs are compared
// only where read is true, so refused rows leave step null.
struct LineCase {
    const char* name;
    std::string line;
    bool read;
    const char* step;
    unsigned doneMs;
    unsigned totalMs;
};

TEST(ProgressLine, ReadsOnlyMarkedLinesOfThreeFieldsWithCounts) {
    // A string rather than the bare character: adding a char to a literal would move the pointer
    // instead of joining text.
    const std::string mark(1, kProgressLineMark);
    const LineCase cases[] = {
        {"a step", mark + "reading back GPIB-VXI0::1::INSTR\t1250\t2500", true,
         "reading back GPIB-VXI0::1::INSTR", 1250, 2500},
        {"nothing done yet", mark + "closing X\t0\t0", true, "closing X", 0, 0},
        {"an empty step", mark + "\t5\t10", true, "", 5, 10},
        {"a Windows child's line end", mark + "writing X\t1\t2\r", true, "writing X", 1, 2},
        {"no mark", "reading X\t1\t2", false, nullptr, 0, 0},
        {"a message", "quillon: warning: a.json was read elsewhere", false, nullptr, 0, 0},
        {"the mark alone", mark, false, nullptr, 0, 0},
        {"one tab", mark + "reading X\t1", false, nullptr, 0, 0},
        {"a fourth field", mark + "reading X\t1\t2\t3", false, nullptr, 0, 0},
        {"a count that is no number", mark + "reading X\tx\t2800", false, nullptr, 0, 0},
        {"a count with a sign", mark + "reading X\t-1\t2800", false, nullptr, 0, 0},
        {"a count with a fraction", mark + "reading X\t1.5\t2800", false, nullptr, 0, 0},
        {"an empty count", mark + "reading X\t\t2800", false, nullptr, 0, 0},
        {"a count beyond unsigned", mark + "reading X\t1\t99999999999999999999", false, nullptr, 0,
         0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<cli::ProgressReport> report = cli::ParseProgressLine(c.line);
        // Ends the test on a wrong verdict, so the block below runs only for rows whose step is
        // not null.
        ASSERT_EQ(report.has_value(), c.read);
        if (report) {
            EXPECT_EQ(report->step, c.step);
            EXPECT_EQ(report->doneMs, c.doneMs);
            EXPECT_EQ(report->totalMs, c.totalMs);
        }
    }
}

// The rack runner's view: a broken progress line neither moves the step nor becomes a message.
TEST(ProgressLine, ABrokenLineLeavesTheChildsLastStep) {
    const std::string mark(1, kProgressLineMark);
    cli::ChildReport report;
    // Both lines arrive in one call. The second is marked but has "x" as its done count; read as
    // 0, it would move the step to "reading back" at 0 of 2500 ms.
    report.TakeText(mark + "writing GPIB-VXI0::1::INSTR\t500\t10750\n" + mark +
                    "reading back GPIB-VXI0::1::INSTR\tx\t2500\n");
    EXPECT_EQ(report.step(), "writing GPIB-VXI0::1::INSTR");
    EXPECT_EQ(report.doneMs(), 500U);
    EXPECT_EQ(report.totalMs(), 10750U);
    const cli::Result result =
        report.Conclude({"GPIB-VXI0::1::INSTR", "restore", "a.json", true}, {false, 1}, "");
    for (const std::string& message : result.messages) {
        EXPECT_EQ(message.find("reading back"), std::string::npos) << message;
    }
}

// A Windows child's lines end with a carriage return before the line feed: none of it reaches
// the step or the messages.
TEST(ProgressLine, AWindowsChildsLinesLoseTheirCarriageReturns) {
    const std::string mark(1, kProgressLineMark);
    cli::ChildReport report;
    // Cut at the line feed alone, the first line would end in "10750\r" and the second would carry
    // the '\r' into its message.
    report.TakeText(mark + "writing GPIB-VXI0::1::INSTR\t500\t10750\r\n" +
                    "quillon: viWrite of \"6\" returned 0xbfff003e\r\n");
    EXPECT_EQ(report.step(), "writing GPIB-VXI0::1::INSTR");
    EXPECT_EQ(report.doneMs(), 500U);
    EXPECT_EQ(report.totalMs(), 10750U);
    const cli::Result result =
        report.Conclude({"GPIB-VXI0::1::INSTR", "restore", "a.json", true}, {false, 1}, "");
    // Without a message the loop below would pass having checked nothing.
    ASSERT_FALSE(result.messages.empty());
    for (const std::string& message : result.messages) {
        EXPECT_EQ(message.find('\r'), std::string::npos) << message;
    }
    // The whole message must match: the "quillon: " in front of the child's line is gone as well.
    EXPECT_NE(std::find(result.messages.begin(), result.messages.end(),
                        "viWrite of \"6\" returned 0xbfff003e"),
              result.messages.end());
}

} // namespace
