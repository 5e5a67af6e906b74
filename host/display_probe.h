// Whether the window system the toolkit would start on can be reached (X or Wayland; on Windows,
// a desktop that a user sees). The toolkit ends the process when it cannot open its display,
// so the host asks first.
#pragma once

#include <memory>
#include <string>

// The check's own connection to the display, kept open until the toolkit holds its own: an X
// server that has no other client resets when its last client leaves, and a toolkit that
// connects during the reset is refused.
class DisplayHold {
public:
    DisplayHold();
    ~DisplayHold();
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;

    // Closes the connection (once the toolkit has connected).
    void Release();

    struct Connection;

private:
    friend std::string DisplayProblem(DisplayHold& hold);
    std::unique_ptr<Connection> connection_;
};

// Empty when a display can be opened (or the platform needs none), else why it cannot. The
// connection that proved it stays in hold.
std::string DisplayProblem(DisplayHold& hold);
