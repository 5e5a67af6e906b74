#include "plugin/gpib_intf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// Both functions of the library take one pointer and use the C calling convention.
using EnumerateGpibInterfacesFn = std::int32_t (*)(void* table);
using ConfigureGpibInterfaceFn = std::int32_t (*)(void* entry);

template <typename Fn>
Fn FindFunction(platform::LibraryLoader& loader, platform::LibraryHandle library,
                const char* name) {
    return reinterpret_cast<Fn>(loader.FindSymbol(library, name));
}

// Unloads the library when the hand-off ends, however it ends.
class LoadedLibrary {
public:
    LoadedLibrary(platform::LibraryLoader& loader, const std::string& fileName)
        : loader_(loader), handle_(loader.Load(fileName)) {}
    ~LoadedLibrary() {
        if (handle_ != nullptr) {
            loader_.Unload(handle_);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    platform::LibraryHandle handle() const { return handle_; }

private:
    platform::LibraryLoader& loader_;
    platform::LibraryHandle handle_;
};

std::uint32_t ReadUint32(const unsigned char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Everything up to the configuration call. Empty when the entry was handed over, else the
// cause of the failure; the table and the library are released on the way out in either case,
// before any message is shown.
std::string RunHandOff(std::uint32_t interfaceKey, const GpibIntfEnvironment& env,
                       std::int32_t& result) {
    const std::string& name = env.libraryName;
    LoadedLibrary library(*env.loader, name);
    if (library.handle() == nullptr) {
        const std::string reason = env.loader->LastError();
        return "cannot load the GPIB driver configuration library " + name +
               (reason.empty() ? std::string() : ": " + reason);
    }

    std::unique_ptr<unsigned char[]> table(
        new (std::nothrow) unsigned char[GpibInterfaceTable::kSize]);
    if (!table) {
        return "out of memory for the table of GPIB interfaces";
    }

    auto enumerate = FindFunction<EnumerateGpibInterfacesFn>(*env.loader, library.handle(),
                                                             "EnumerateGpibInterfaces");
    auto configure = FindFunction<ConfigureGpibInterfaceFn>(*env.loader, library.handle(),
                                                            "ConfigureGpibInterface");
    for (const auto& [found, function] :
         {std::pair{enumerate != nullptr, "EnumerateGpibInterfaces"},
          std::pair{configure != nullptr, "ConfigureGpibInterface"}}) {
        if (!found) {
            return "the GPIB driver configuration library " + name + " has no " + function;
        }
    }

    if (enumerate(table.get()) == 0) {
        return "EnumerateGpibInterfaces of " + name + " reported a failure";
    }

    const std::uint32_t count = ReadUint32(table.get() + GpibInterfaceTable::kCountOffset);
    if (count == 0) {
        return name + " knows no GPIB interface";
    }

    // The count comes from the library; never search past the last entry of the table.
    const std::size_t searched = std::min<std::size_t>(count, GpibInterfaceTable::kEntryCount);
    unsigned char* chosen = nullptr;
    for (std::size_t i = 0; i < searched; ++i) {
        unsigned char* entry = table.get() + i * GpibInterfaceEntry::kSize;
        if (ReadUint32(entry + GpibInterfaceEntry::kKeyOffset) == interfaceKey) {
            chosen = entry;
            break;
        }
    }
    if (chosen == nullptr) {
        return name + " knows no GPIB interface with the key " + std::to_string(interfaceKey);
    }

    result = configure(chosen);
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
