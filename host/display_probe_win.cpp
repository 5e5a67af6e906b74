// Windows always has a desktop for an interactive session; a service's session has none that
// anyone sees, and windows shown there would wait for input that never comes. The toolkit's
// platforms that need no desktop (offscreen, minimal) are not checked.
#include "display_probe.h"

#include <cstdlib>
#include <string>

#include <windows.h>

struct DisplayHold::Connection {};

DisplayHold::DisplayHold() = default;
DisplayHold::~DisplayHold() = default;

void DisplayHold::Release() {
    connection_.reset();
}

std::string DisplayProblem(DisplayHold& /*hold*/) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0' &&
        std::string(platform).rfind("windows", 0) != 0) {
        return {};
    }
    USEROBJECTFLAGS flags{};
    if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                  nullptr) != 0 &&
        (flags.dwFlags & WSF_VISIBLE) == 0) {
        return "this session has no desktop that a user sees (a service's session); run quillon "
               "in the user's own session, or use its commands without the window";
    }
    return {};
}
