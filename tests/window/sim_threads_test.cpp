// The simulated VISA library serves sessions of several threads at once, as the window's and
// quillon info's search asks every instrument from a thread of its own: each thread's
// controller answers its own commands, and the transcript holds every call whole.
#include "link/visa.h"
#include "platform/library.h"
#include "window_fixture.h"

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs one thread per simulated controller, each with its own resource manager and session, while
// one more thread lists the instruments over and over. The configuration file has to be written
// before the library is loaded. The threads share the loaded function pointers and two atomics:
// one counts wrong answers, the other keeps the lister going until the askers are done. After all
// threads are joined, the transcript is parsed line by line and its writes are counted.
constexpr int kControllers = 8;
constexpr int kRounds = 200;

class SimThreads : public windowtest::SimRack {};

TEST_F(SimThreads, SessionsOfManyThreadsEachGetTheirOwnAnswers) {
    nlohmann::json controllers = nlohmann::json::array();
    for (int la = 0; la < kControllers; ++la) {
        controllers.push_back({{"board", 0}, {"la", la}});
    }
    const nlohmann::json config = {{"stateDir", (dir_ / "state").string()},
                                   {"transcript", (dir_ / "transcript.jsonl").string()},
                                   {"strictTiming", false},
                                   {"controllers", controllers}};
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library loads. It is not written by Configure, which sets neither a transcript nor
    // strictTiming.
    std::ofstream(dir_ / "sim.json") << config.dump();

    const platform::LoadedLibrary library(windowtest::SimVisaPath());
    ASSERT_NE(library.handle(), nullptr);
    const auto openDefaultRM = library.Find<ViOpenDefaultRMFn>("viOpenDefaultRM");
    const auto open = library.Find<ViOpenFn>("viOpen");
    const auto close = library.Find<ViCloseFn>("viClose");
    const auto write = library.Find<ViWriteFn>("viWrite");
    const auto read = library.Find<ViReadFn>("viRead");
    const auto findRsrc = library.Find<ViFindRsrcFn>("viFindRsrc");

    std::atomic<int> wrong{0};
    // Cleared only after all askers are joined, so the listing goes on for as long as they ask.
    std::atomic<bool> asking{true};
    const auto ask = [&](int la) {
        ViSession rm = 0;
        ViSession vi = 0;
        const std::string name = "GPIB-VXI0::" + std::to_string(la) + "::INSTR";
        // VISA errors are negative and its other completion codes positive, so only values below
        // VI_SUCCESS are failures. A thread that cannot open counts once and makes no writes,
        // which the total at the end would show as well.
        if (openDefaultRM(&rm) < VI_SUCCESS || open(rm, name.c_str(), 0, 0, &vi) < VI_SUCCESS) {
            ++wrong;
            return;
        }
        char serial[16];
        // The logical address is part of the serial number: controller 3 must answer with
        // SIM00003, so a reply meant for another thread is noticed.
        std::snprintf(serial, sizeof serial, "SIM00%03d", la);
        for (int round = 0; round < kRounds; ++round) {
            ViUInt32 count = 0;
            char reply[256] = {};
            // Five is the length of *IDN? without its terminator. At most 255 of the 256 zeroed
            // bytes are filled, so the reply stays terminated. A failed write skips the read, and
            // a round counts as wrong at most once.
            if (write(vi, reinterpret_cast<ViConstBuf>("*IDN?"), 5, &count) < VI_SUCCESS ||
                read(vi, reinterpret_cast<ViBuf>(reply), 255, &count) < VI_SUCCESS ||
                std::string(reply).find(serial) == std::string::npos) {
                ++wrong;
            }
        }
        // The session goes before its resource manager, because closing the manager ends the
        // sessions opened through it.
        close(vi);
        close(rm);
    };
    // Meanwhile another thread keeps listing the instruments.
    std::thread lister([&] {
        ViSession rm = 0;
        openDefaultRM(&rm);
        while (asking) {
            ViFindList list = 0;
            ViUInt32 count = 0;
            char first[VI_FIND_BUFLEN] = {};
            if (findRsrc(rm, "GPIB-VXI?*INSTR", &list, &count, first) < VI_SUCCESS ||
                count != kControllers) {
                ++wrong;
            }
            // Each search returns a list handle of its own, closed in the same pass so that they
            // do not pile up.
            close(list);
        }
        close(rm);
    });
    std::vector<std::thread> askers;
    askers.reserve(kControllers);
    for (int la = 0; la < kControllers; ++la) {
        askers.emplace_back(ask, la);
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    // Must come before the join, or the lister would never leave its loop.
    asking = false;
    lister.join();
    EXPECT_EQ(wrong, 0);

    // Every call is one whole line of the transcript.
    std::ifstream transcript(dir_ / "transcript.jsonl");
    int writes = 0;
    for (std::string line; std::getline(transcript, line);) {
        // With exceptions turned off, a line that is torn or mixed with another gives a discarded
        // value, and the ASSERT can then show its text.
        const nlohmann::json call = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(call.is_discarded()) << line;
        writes += call.value("function", "") == "viWrite" ? 1 : 0;
    }
    // 8 controllers times 200 rounds make 1600 writes; the lister adds none, since it never calls
    // viWrite.
    EXPECT_EQ(writes, kControllers * kRounds);
}

} // namespace
