// Loading a shared library by file name and finding functions in it.
#pragma once

#include <string>

namespace platform {

// Opaque handle of a loaded library; nullptr when none.
using LibraryHandle = void*;

// The operations the module needs from the system's dynamic loader. Tests pass their own.
class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // Loads the library with this file name; nullptr when it cannot be loaded.
    virtual LibraryHandle Load(const std::string& fileName) = 0;
    // The address of the exported function with this name; nullptr when it is missing.
    virtual void* FindSymbol(LibraryHandle library, const char* name) = 0;
    virtual void Unload(LibraryHandle library) = 0;
    // Why the last Load failed, as the system says it; empty when it gives no reason or the
    // last Load succeeded.
    virtual std::string LastError() const { return {}; }
};

// dlopen on Linux, LoadLibraryEx with a safe search path on Windows.
LibraryLoader& SystemLibraryLoader();

// The file the system loader resolved for a library it loaded; empty when it cannot tell.
std::string LibraryPath(LibraryHandle library);

// A library loaded for the lifetime of this object, through the system loader or one a caller
// (a test) passes, which must outlive it.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& fileName);
    LoadedLibrary(LibraryLoader& loader, const std::string& fileName);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Null when it could not be loaded.
    LibraryHandle handle() const { return handle_; }
    // Why it could not be loaded, as the loader said it then; empty when it was loaded or the
    // loader gave no reason.
    const std::string& error() const { return error_; }
    // The exported function with this name, as type Fn; null when it is missing.
    template <typename Fn> Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(loader_.FindSymbol(handle_, name));
    }

private:
    LibraryLoader& loader_;
    LibraryHandle handle_;
    std::string error_;
};

} // namespace platform
