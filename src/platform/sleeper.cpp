#include "platform/sleeper.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class ThreadSleeperImpl final : public Sleeper {
public:
    void Sleep(unsigned milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

Sleeper& ThreadSleeper() {
    static ThreadSleeperImpl sleeper;
    return sleeper;
}

} // namespace platform
