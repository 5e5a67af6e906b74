#include "plugin/gpib_intf.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

// Everything up to the configuration call. False on any failure; the table and the library
// are released on the way out in either case, before any message is shown.
bool RunHandOff(std::uint32_t interfaceKey, const GpibIntfEnvironment& env, std::int32_t& result) {
    LoadedLibrary library(*env.loader, env.libraryName);
    if (library.handle() == nullptr) {
        return false;
    }

    std::unique_ptr<unsigned char[]> table(
        new (std::nothrow) unsigned char[GpibInterfaceTable::kSize]);
    if (!table) {
        return false;
    }

    auto enumerate = FindFunction<EnumerateGpibInterfacesFn>(*env.loader, library.handle(),
                                                             "EnumerateGpibInterfaces");
    auto configure = FindFunction<ConfigureGpibInterfaceFn>(*env.loader, library.handle(),
                                                            "ConfigureGpibInterface");
    if (enumerate == nullptr || configure == nullptr) {
        return false;
    }

    if (enumerate(table.get()) == 0) {
        return false;
    }

    const std::uint32_t count = ReadUint32(table.get() + GpibInterfaceTable::kCountOffset);
    if (count == 0) {
        return false;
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
        return false;
    }

    result = configure(chosen);
    return true;
}

} // namespace

std::int32_t CfgConfigureGpibIntf(std::uint32_t interfaceKey, const GpibIntfEnvironment& env) {
    std::int32_t result = -1;
    bool handedOff = false;
    if (env.loader != nullptr) {
        try {
            handedOff = RunHandOff(interfaceKey, env, result);
        } catch (...) {
            // A loader that cannot take the name (out of memory) is a failure like any other.
            handedOff = false;
        }
    }
    if (handedOff) {
        return result;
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
