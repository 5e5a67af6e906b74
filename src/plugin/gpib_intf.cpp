#include "plugin/gpib_intf.h"

#include "platform/gpib_driver.h"

#include <cstdio>

namespace {

// The library's configuration function, given the chosen entry of its table.
constexpr const char kConfigureGpibInterface[] = "ConfigureGpibInterface";
using ConfigureGpibInterfaceFn = std::int32_t (*)(void* entry);

// Everything up to the configuration call. Empty when the entry was handed over, else the
// cause of the failure; the table and the library are released on the way out in either case,
// before any message is shown.
std::string RunHandOff(std::uint32_t interfaceKey, const GpibIntfEnvironment& env,
                       std::int32_t& result) {
    const std::string& name = env.libraryName;
    const platform::LoadedLibrary library(*env.loader, name);
    platform::GpibInterfaceTable table;
    void* configure = nullptr;
    if (std::string cause = table.Read(library, name, {{kConfigureGpibInterface, &configure}});
        !cause.empty()) {
        return cause;
    }
    if (table.count() == 0) {
        return name + " knows no GPIB interface";
    }
    unsigned char* chosen = table.Find(interfaceKey);
    if (chosen == nullptr) {
        return name + " knows no GPIB interface with the key " + std::to_string(interfaceKey);
    }
    result = reinterpret_cast<ConfigureGpibInterfaceFn>(configure)(chosen);
    return {};
}

void ReportCause(const GpibIntfEnvironment& env, const std::string& cause) {
    if (env.reportCause) {
        env.reportCause(cause);
        return;
    }
    std::fprintf(stderr, "qxgpibconf: %s\n", cause.c_str());
    std::fflush(stderr);
}

} // namespace

std::int32_t CfgConfigureGpibIntf(std::uint32_t interfaceKey, const GpibIntfEnvironment& env) {
    std::int32_t result = -1;
    std::string cause = "no library loader";
    if (env.loader != nullptr) {
        try {
            cause = RunHandOff(interfaceKey, env, result);
        } catch (...) {
            // A loader that cannot take the name (out of memory) is a failure like any other.
            cause = "out of memory while loading " + env.libraryName;
        }
    }
    if (cause.empty()) {
        return result;
    }
    try {
        ReportCause(env, cause);
    } catch (...) {
        // The message box below still tells the user.
    }
    if (env.showMessage) {
        try {
            env.showMessage(kGpibIntfFailureMessage);
        } catch (...) {
            // The failure result below still tells the host.
        }
    }
    return -1;
}
