#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using platform::ChildProcess;
using platform::ProcessEnd;

constexpr auto kPatience = std::chrono::seconds(60);

// What a child wrote, its lines without the carriage returns of a Windows text stream.
struct Written {
    std::string out;
    std::string err;
};

std::string WithoutReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// Reads until both pipes close, or until out holds until (when given).
Written ReadFrom(ChildProcess& child, const std::string& until = {}) {
    Written written;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (child.reading() && std::chrono::steady_clock::now() < deadline) {
        platform::WaitForOutput({&child}, 100);
        child.Read(&written.out, &written.err);
        if (!until.empty() && WithoutReturns(written.out).find(until) != std::string::npos) {
            break;
        }
    }
    written.out = WithoutReturns(written.out);
    written.err = WithoutReturns(written.err);
    return written;
}

// For its lifetime our standard input holds a few bytes a child would read if it inherited it.
class InputWithData {
public:
    InputWithData() {
#if defined(_WIN32)
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE write = nullptr;
        if (::CreatePipe(&read_, &write, &inherited, 0) != 0) {
            DWORD written = 0;
            ::WriteFile(write, "data", 4, &written, nullptr);
            ::CloseHandle(write);
            saved_ = ::GetStdHandle(STD_INPUT_HANDLE);
            ::SetStdHandle(STD_INPUT_HANDLE, read_);
        }
#else
        int ends[2];
        if (::pipe(ends) == 0) {
            [[maybe_unused]] const ssize_t written = ::write(ends[1], "data", 4);
            ::close(ends[1]);
            saved_ = ::dup(STDIN_FILENO);
            ::dup2(ends[0], STDIN_FILENO);
            ::close(ends[0]);
        }
#endif
    }
    ~InputWithData() {
#if defined(_WIN32)
        ::SetStdHandle(STD_INPUT_HANDLE, saved_);
        ::CloseHandle(read_);
#else
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
#endif
    }
    InputWithData(const InputWithData&) = delete;
    InputWithData& operator=(const InputWithData&) = delete;

private:
#if defined(_WIN32)
    HANDLE read_ = nullptr;
    HANDLE saved_ = nullptr;
#else
    int saved_ = -1;
#endif
};

struct QuotingCase {
    std::vector<std::string> arguments;
    std::string line;
};

// The command lines the C run-time of a Windows program splits back into these arguments.
TEST(WindowsCommandLine, QuotesWhatTheRunTimeWouldSplitOrUnescape) {
    const QuotingCase cases[] = {
        {{"C:\\Program Files\\q.exe"}, "\"C:\\Program Files\\q.exe\""},
        {{"q", "plain"}, "\"q\" plain"},
        {{"q", ""}, "\"q\" \"\""},
        {{"q", "two words", "tab\there"}, "\"q\" \"two words\" \"tab\there\""},
        {{"q", "a\\b\\"}, "\"q\" a\\b\\"},
        {{"q", "say \"hi\""}, "\"q\" \"say \\\"hi\\\"\""},
        {{"q", "end\\ \\"}, "\"q\" \"end\\ \\\\\""},
        {{"q", "\\\"x"}, "\"q\" \"\\\\\\\"x\""},
        {{"q", "C:\\a b\\"}, "\"q\" \"C:\\a b\\\\\""},
    };
    for (const QuotingCase& entry : cases) {
        EXPECT_EQ(platform::WindowsCommandLine(entry.arguments), entry.line) << entry.line;
    }
}

// Every argument arrives as it was given, the null device for input (not ours), the output and
// errors on their own pipes, and the exit status.
TEST(ChildProcess, PassesArgumentsWholeAndReadsBothPipes) {
    const std::vector<std::string> words = {
        "plain", "two words", "",          "say \"hi\"",           "a\\b\\",    "end\\ \\",
        "\\\"x", "tab\there", "C:\\a b\\", "\xc3\xa4\xe2\x82\xac", "--resource"};
    ChildProcess child;
    std::vector<std::string> arguments = {"echo"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    {
        const InputWithData input;
        ASSERT_TRUE(child.Start(CHILD_PROGRAM_PATH, arguments)) << child.error();
    }
    EXPECT_GT(child.id(), 0);
    const Written written = ReadFrom(child);
    std::string expected = "stdin 0\n";
    for (const std::string& word : words) {
        expected += "[" + word + "]\n";
    }
    EXPECT_EQ(written.out, expected);
    EXPECT_EQ(written.err, "to err\n");
    const ProcessEnd end = child.Wait();
    EXPECT_FALSE(end.signaled);
    EXPECT_EQ(end.number, 3);
    // Its end stays known.
    ASSERT_TRUE(child.TryWait().has_value());
    EXPECT_EQ(child.TryWait()->number, 3);
}

// Asked to end, by the object or (on POSIX) by the process id alone, the window's way, the child
// runs its own handler and ends with its own exit status. Under Wine no Ctrl+Break reaches one
// process group, so this also sees the end request do it.
TEST(ChildProcess, EndsPolitelyWhenAsked) {
#if defined(_WIN32)
    const bool ways[] = {false};
#else
    const bool ways[] = {false, true};
#endif
    for (const bool byId : ways) {
        ChildProcess child;
        ASSERT_TRUE(child.Start(CHILD_PROGRAM_PATH, {"wait"})) << child.error();
        const Written ready = ReadFrom(child, "ready\n");
        ASSERT_EQ(ready.out, "ready\n");
        EXPECT_FALSE(child.TryWait().has_value()) << "it waits to be asked";
        if (byId) {
            platform::AskProcessToEnd(child.id());
        } else {
            child.AskToEnd();
        }
        const Written rest = ReadFrom(child);
        EXPECT_EQ(rest.err, "asked\n") << "by id: " << byId;
        const ProcessEnd end = child.Wait();
        EXPECT_FALSE(end.signaled) << "by id: " << byId;
        EXPECT_EQ(end.number, 42) << "by id: " << byId;
    }
}

// The window's way on Windows: the request named in a child's environment reaches the handler
// the child gave, once each time it is raised. Here the child is this process.
TEST(EndRequest, ReachesTheWatcherEachTimeItIsRaised) {
    static std::atomic<int> calls{0};
    platform::EndRequest request;
#if defined(_WIN32)
    ASSERT_FALSE(request.value().empty());
    ASSERT_NE(::SetEnvironmentVariableA(request.variable().c_str(), request.value().c_str()), 0);
    ASSERT_TRUE(platform::WatchForEndRequest([] { calls.fetch_add(1); }));
    EXPECT_FALSE(platform::WatchForEndRequest([] {})) << "the variable is gone once taken";
    for (int raised = 1; raised <= 2; ++raised) {
        ASSERT_TRUE(request.Raise());
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (calls.load() < raised && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(calls.load(), raised);
    }
#else
    // Signals do it: there is nothing to name or raise.
    EXPECT_TRUE(request.variable().empty());
    EXPECT_FALSE(request.Raise());
    EXPECT_FALSE(platform::WatchForEndRequest([] { calls.fetch_add(1); }));
    EXPECT_EQ(calls.load(), 0);
#endif
}

TEST(ChildProcess, KillEndsItBySignal) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(CHILD_PROGRAM_PATH, {"wait"})) << child.error();
    ASSERT_EQ(ReadFrom(child, "ready\n").out, "ready\n");
    child.Kill();
    const ProcessEnd end = child.Wait();
    EXPECT_TRUE(end.signaled);
    EXPECT_EQ(end.number, platform::kSignalKill);
    EXPECT_EQ(ReadFrom(child).err, "") << "it had no time to say it was asked";
}

// The program that runs: this test's own, as the system resolved it (on Windows with a drive,
// backslashes and ".exe").
TEST(RunningProgramPath, IsThisProgramsFile) {
    std::string path = platform::RunningProgramPath();
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string expected = PLATFORM_TESTS_DIR "/platform_tests";
    ASSERT_GE(path.size(), expected.size()) << path;
    EXPECT_NE(path.find(expected), std::string::npos) << path;
    EXPECT_TRUE(path.ends_with("platform_tests") || path.ends_with("platform_tests.exe")) << path;
}

TEST(ChildProcess, SaysWhyAProgramDoesNotStart) {
    ChildProcess child;
    EXPECT_FALSE(child.Start(CHILD_PROGRAM_PATH ".missing", {"echo"}));
    EXPECT_FALSE(child.error().empty());
    EXPECT_EQ(child.id(), 0);
    EXPECT_FALSE(child.reading());
    EXPECT_FALSE(child.TryWait().has_value());
    EXPECT_EQ(child.Wait().number, 127);
}

} // namespace
