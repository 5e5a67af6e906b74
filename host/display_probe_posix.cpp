// The platform is chosen as the toolkit chooses it: QT_QPA_PLATFORM (a list separated by ';',
// each name possibly followed by ':' and options), else Wayland in a Wayland session and X
// otherwise. The first platform that can be reached will do. X is asked through libxcb, loaded
// for the purpose: xcb_connect parses DISPLAY in all its forms and goes through the server's
// authorisation exactly as the toolkit's X platform does first, so a display it opens is one
// the toolkit opens too; a plain socket test would misjudge TCP displays and refused
// authorisation. Platforms that need no server (offscreen, minimal, ...) are not checked.
// The X connection that was opened stays open until the caller lets it go.
#include "display_probe.h"

#include "platform/library.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// libxcb's C interface, as far as the probe uses it.
struct XcbConnection;
using XcbConnectFn = XcbConnection* (*)(const char* display, int* screen);
using XcbHasErrorFn = int (*)(XcbConnection* connection);
using XcbDisconnectFn = void (*)(XcbConnection* connection);

// The variable's value; empty when it is not set.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

// An open X connection and the library it came from.
struct DisplayHold::Connection {
    std::unique_ptr<platform::LoadedLibrary> xcb;
    XcbConnection* connection = nullptr;
    XcbDisconnectFn disconnect = nullptr;

    ~Connection() {
        if (connection != nullptr && disconnect != nullptr) {
            disconnect(connection);
        }
    }
};

DisplayHold::DisplayHold() = default;
DisplayHold::~DisplayHold() = default;

void DisplayHold::Release() {
    connection_.reset();
}

namespace {

// Empty when the X display can be opened; the connection then goes into held.
std::string XProblem(std::unique_ptr<DisplayHold::Connection>& held) {
    if (std::getenv("DISPLAY") == nullptr) {
        return "DISPLAY is not set";
    }
    const std::string display = Env("DISPLAY");
    if (display.empty()) {
        return "DISPLAY is empty";
    }
    auto open = std::make_unique<DisplayHold::Connection>();
    open->xcb = std::make_unique<platform::LoadedLibrary>("libxcb.so.1");
    const platform::LoadedLibrary& xcb = *open->xcb;
    if (xcb.handle() == nullptr) {
        const std::string reason = platform::SystemLibraryLoader().LastError();
        return "the X client library cannot be loaded: " +
               (reason.empty() ? std::string("libxcb.so.1") : reason);
    }
    const auto connect = xcb.Find<XcbConnectFn>("xcb_connect");
    const auto hasError = xcb.Find<XcbHasErrorFn>("xcb_connection_has_error");
    open->disconnect = xcb.Find<XcbDisconnectFn>("xcb_disconnect");
    if (connect == nullptr || hasError == nullptr || open->disconnect == nullptr) {
        return "libxcb.so.1 lacks xcb_connect";
    }
    // Freed on the way out when it failed (xcb_disconnect also frees a failed connection).
    open->connection = connect(display.c_str(), nullptr);
    if (open->connection == nullptr || hasError(open->connection) != 0) {
        return "cannot open the X display DISPLAY=" + display;
    }
    held = std::move(open);
    return {};
}

std::string WaylandProblem() {
    std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty()) {
        name = "wayland-0";
    }
    if (name[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) {
            return "XDG_RUNTIME_DIR is not set, so the Wayland display cannot be found";
        }
        name = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) {
        return "the Wayland socket path is too long: " + name;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return "cannot create a socket";
    }
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected ? "" : "cannot connect to the Wayland display " + name;
}

std::vector<std::string> Platforms() {
    const std::string requested = Env("QT_QPA_PLATFORM");
    std::vector<std::string> names;
    std::string_view rest = requested;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty()) {
            names.emplace_back(entry);
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (names.empty()) {
        if (Env("XDG_SESSION_TYPE") == "wayland") {
            names.emplace_back("wayland");
        }
        names.emplace_back("xcb");
    }
    return names;
}

} // namespace

std::string DisplayProblem(DisplayHold& hold) {
    std::string problems;
    for (const std::string& platform : Platforms()) {
        std::string problem;
        if (platform == "xcb") {
            problem = XProblem(hold.connection_);
        } else if (platform.rfind("wayland", 0) == 0) {
            problem = WaylandProblem();
        }
        if (problem.empty()) {
            return {};
        }
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    return problems;
}
