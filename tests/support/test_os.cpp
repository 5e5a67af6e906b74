#include "test_os.h"

#include "platform/sleeper.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <system_error>

namespace testos {

#if defined(_WIN32)

void SetEnv(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

// An empty value removes the variable.
void UnsetEnv(const std::string& name) {
    _putenv_s(name.c_str(), "");
}

unsigned long ProcessId() {
    return GetCurrentProcessId();
}

bool LibraryResident(const std::string& fileName) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, fileName.c_str(),
                              &module) != 0;
}

#else

void SetEnv(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) {
    ::unsetenv(name.c_str());
}

unsigned long ProcessId() {
    return static_cast<unsigned long>(::getpid());
}

bool LibraryResident(const std::string& fileName) {
    void* handle = ::dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

#endif

void SleepAtLeast(double milliseconds) {
    platform::SleepUntil(std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double, std::milli>(milliseconds)));
}

std::filesystem::path MakeScratchFolder(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::error_code code;
    const std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) {
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path dir =
            base / (prefix + std::to_string(ProcessId()) + "-" + std::to_string(++counter));
        if (std::filesystem::create_directory(dir, code)) {
            return dir;
        }
    }
    return {};
}

} // namespace testos
