#include "platform/process_exit.h"

#include <cstdlib>

namespace platform {

void RegisterExitHandler(void (*handler)()) {
    std::atexit(handler);
#if !defined(_WIN32)
    std::at_quick_exit(handler);
#endif
}

} // namespace platform
