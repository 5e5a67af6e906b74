// The production wait of the controller protocol: the session is blocked, the screen is not.
#pragma once

#include "platform/sleeper.h"

namespace fw {

// Runs a local event loop for the wait that handles timers and painting and no user input,
// so animations play and windows repaint while nothing the user does is acted on.
class EventLoopSleeper : public platform::Sleeper {
public:
    void Sleep(unsigned milliseconds) override;
};

} // namespace fw
