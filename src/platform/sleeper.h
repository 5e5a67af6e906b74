// The waits of the controller protocol.
#pragma once

namespace platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Blocks the calling thread.
Sleeper& ThreadSleeper();

} // namespace platform
