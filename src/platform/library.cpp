#include "platform/library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>

namespace platform {
namespace {

#if defined(_WIN32)

// Searches the application's folder, the system folder and folders added by the process, never
// the current folder, so a library planted next to a document cannot be picked up.
class WindowsLibraryLoader final : public LibraryLoader {
public:
    LibraryHandle Load(const std::string& fileName) override {
        if (fileName.empty()) {
            error_ = "no file name";
            return nullptr;
        }
        HMODULE library =
            LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        if (library == nullptr) {
            error_ = "error " + std::to_string(GetLastError());
        }
        return reinterpret_cast<LibraryHandle>(library);
    }
    void* FindSymbol(LibraryHandle library, const char* name) override {
        if (library == nullptr || name == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    }
    void Unload(LibraryHandle library) override {
        if (library != nullptr) {
            FreeLibrary(static_cast<HMODULE>(library));
        }
    }
    std::string LastError() const override { return error_; }

private:
    std::string error_;
};
using SystemLoader = WindowsLibraryLoader;

#else

// A name without a slash is found through the dynamic linker's search path (LD_LIBRARY_PATH,
// the cache, the default folders); its functions stay private to this handle.
class DlLibraryLoader final : public LibraryLoader {
public:
    LibraryHandle Load(const std::string& fileName) override {
        if (fileName.empty()) {
            error_ = "no file name";
            return nullptr;
        }
        void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* reason = dlerror();
            error_ = reason != nullptr ? reason : "";
        }
        return library;
    }
    void* FindSymbol(LibraryHandle library, const char* name) override {
        if (library == nullptr || name == nullptr) {
            return nullptr;
        }
        return dlsym(library, name);
    }
    void Unload(LibraryHandle library) override {
        if (library != nullptr) {
            dlclose(library);
        }
    }
    std::string LastError() const override { return error_; }

private:
    std::string error_;
};
using SystemLoader = DlLibraryLoader;

#endif

} // namespace

LibraryLoader& SystemLibraryLoader() {
    static SystemLoader loader;
    return loader;
}

} // namespace platform
