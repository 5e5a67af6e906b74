// The waits of the controller protocol.
#pragma once

#include <chrono>

namespace platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Blocks the calling thread for at least the time asked.
Sleeper& ThreadSleeper();

// Blocks the calling thread until deadline has passed; some systems' sleeps end up to a tick
// early, so one sleep is not enough.
void SleepUntil(std::chrono::steady_clock::time_point deadline);

} // namespace platform
