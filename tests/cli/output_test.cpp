// While a controller is in configuration mode no write to standard output waits for its reader:
// what the reader does not take waits, in order, and goes out whole when the last hold ends.
#include "cli/output.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
int MakePipe(int (&ends)[2]) {
    return ::_pipe(ends, 4096, _O_BINARY);
}
int Dup(int fd) {
    return ::_dup(fd);
}
int Dup2(int from, int to) {
    return ::_dup2(from, to);
}
int Close(int fd) {
    return ::_close(fd);
}
#else
int MakePipe(int (&ends)[2]) {
    return ::pipe(ends);
}
int Dup(int fd) {
    return ::dup(fd);
}
int Dup2(int from, int to) {
    return ::dup2(from, to);
}
int Close(int fd) {
    return ::close(fd);
}
#endif

// Standard output into a pipe that nobody reads until the test says so; put back afterwards.
class HeldOutput : public ::testing::Test {
protected:
    void SetUp() override {
        std::fflush(stdout);
        saved_ = Dup(1);
        ASSERT_GE(saved_, 0);
        ASSERT_EQ(MakePipe(pipe_), 0);
        ASSERT_GE(Dup2(pipe_[1], 1), 0);
        Close(pipe_[1]);
    }
    void TearDown() override {
        std::fflush(stdout);
        Dup2(saved_, 1);
        Close(saved_);
        if (reader_.joinable()) {
            reader_.join();
        }
        Close(pipe_[0]);
    }
    // Reads the pipe until standard output is put back and the hold's writes are done.
    void StartReading() {
        reader_ = std::thread([this] {
            char chunk[4096];
            for (;;) {
                const int n = ReadSome(chunk, sizeof chunk);
                if (n <= 0) {
                    return;
                }
                read_.append(chunk, static_cast<std::size_t>(n));
            }
        });
    }
    // Ends the pipe's writing side, so that the reader sees its end.
    void PutBack() {
        std::fflush(stdout);
        Dup2(saved_, 1);
        reader_.join();
    }
    int ReadSome(char* data, std::size_t size) {
#if defined(_WIN32)
        return ::_read(pipe_[0], data, static_cast<unsigned>(size));
#else
        return static_cast<int>(::read(pipe_[0], data, size));
#endif
    }

    std::string read_;

private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    std::thread reader_;
};

TEST_F(HeldOutput, AWriteThatTheReaderDoesNotTakeWaitsInOrderUntilTheHoldEnds) {
    // Far more than any pipe holds: without the hold the second write would wait for ever.
    const std::string before = "written before the hold\n";
    std::string during;
    for (int i = 0; during.size() < 4u << 20; ++i) {
        during += "line " + std::to_string(i) + " of the changes\n";
    }
    {
        cli::Write(stdout, before); // in stdio's buffer: the hold writes it out first
        const cli::OutputHold hold;
        cli::Write(stdout, during);
        cli::Flush(stdout);
        cli::Write(stdout, "after the changes\n");
        // Reaching here is the point: nothing has read the pipe yet.
        StartReading();
    }
    PutBack();
    EXPECT_EQ(read_, before + during + "after the changes\n");
}

TEST_F(HeldOutput, HoldsInsideHoldsWriteOnlyWhenTheLastEnds) {
    StartReading();
    {
        const cli::OutputHold outer;
        {
            const cli::OutputHold inner;
            cli::Write(stdout, "one ");
        }
        cli::Write(stdout, "two");
    }
    cli::Write(stdout, " three");
    PutBack();
    EXPECT_EQ(read_, "one two three");
}

} // namespace
