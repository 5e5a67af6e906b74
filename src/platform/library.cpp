#include "platform/library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

#include <string>
#include <utility>

namespace platform {
namespace {

// Keeps the reason of the last failed load for LastError. Not thread_local: a thread-local
// object with a destructor keeps the module that holds it from ever being unloaded.
class NotingLoader : public LibraryLoader {
public:
    std::string LastError() const override { return lastError_; }

protected:
    LibraryHandle Noted(LibraryHandle library, std::string reason) {
        lastError_ = library != nullptr ? std::string() : std::move(reason);
        return library;
    }

private:
    std::string lastError_;
};

#if defined(_WIN32)

// The system's text for an error code, without its line break.
std::string ErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : "";
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return "error " + std::to_string(code) + (message.empty() ? "" : " (" + message + ")");
}

// A bare file name is searched in the application's folder, the system folder and folders
// added by the process, never the current folder, so a library planted next to a document
// cannot be picked up. A path is made absolute first, as that search requires.
class WindowsLibraryLoader final : public NotingLoader {
public:
    LibraryHandle Load(const std::string& fileName) override {
        if (fileName.empty()) {
            return Noted(nullptr, "no file name given");
        }
        std::string name = fileName;
        if (name.find_first_of("/\\") != std::string::npos) {
            char full[MAX_PATH] = {};
            const DWORD length = GetFullPathNameA(fileName.c_str(), MAX_PATH, full, nullptr);
            if (length > 0 && length < MAX_PATH) {
                name.assign(full, length);
            }
        }
        HMODULE module = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
        const DWORD code = module == nullptr ? GetLastError() : 0;
        return Noted(reinterpret_cast<LibraryHandle>(module),
                     "cannot load " + fileName + ": " + ErrorText(code));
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
};
using SystemLoader = WindowsLibraryLoader;

#else

// A name without a slash is found through the dynamic linker's search path (LD_LIBRARY_PATH,
// the cache, the default folders); its functions stay private to this handle.
class DlLibraryLoader final : public NotingLoader {
public:
    LibraryHandle Load(const std::string& fileName) override {
        if (fileName.empty()) {
            return Noted(nullptr, "no file name given");
        }
        LibraryHandle library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
        const char* reason = library == nullptr ? dlerror() : nullptr;
        return Noted(library, reason != nullptr ? reason : "");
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
};
using SystemLoader = DlLibraryLoader;

#endif

} // namespace

LibraryLoader& SystemLibraryLoader() {
    static SystemLoader loader;
    return loader;
}

std::string LibraryPath(LibraryHandle library) {
    if (library == nullptr) {
        return {};
    }
#if defined(_WIN32)
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
#else
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return map->l_name;
#endif
}

LoadedLibrary::LoadedLibrary(const std::string& fileName)
    : LoadedLibrary(SystemLibraryLoader(), fileName) {}

LoadedLibrary::LoadedLibrary(LibraryLoader& loader, const std::string& fileName)
    : loader_(loader), handle_(loader.Load(fileName)) {
    if (handle_ == nullptr) {
        error_ = loader_.LastError();
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) {
        loader_.Unload(handle_);
    }
}

} // namespace platform
