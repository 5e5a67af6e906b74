/*
 * Turns a relative wait into a steady-clock deadline, so changes of the system time do not affect
 * it, and sleeps until that deadline has passed.
 */
#include "platform/sleeper.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class ThreadSleeperImpl final : public Sleeper {
public:
    void Sleep(unsigned milliseconds) override {
        SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
    // A deadline already reached, as with a wait of 0 ms, returns without sleeping.
    for (auto now = std::chrono::steady_clock::now(); now < deadline;
         now = std::chrono::steady_clock::now()) {
        std::this_thread::sleep_for(deadline - now);
    }
}

Sleeper& ThreadSleeper() {
    static ThreadSleeperImpl sleeper;
    return sleeper;
}

} // namespace platform
