#include "platform/module_folder.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>
#endif

#include <string>

namespace platform {

namespace {

// The folder part of a path, without its trailing separator.
std::string FolderOf(const std::string& path) {
    const std::string::size_type end = path.find_last_of("/\\");
    return end == std::string::npos ? std::string() : path.substr(0, end);
}

} // namespace

std::string ThisModuleFolder() {
#if defined(_WIN32)
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&ThisModuleFolder), &module) == 0) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // In UTF-8, as Qt takes a path.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    return FolderOf(utf8);
#else
    // The loader's own record of the object: dladdr names the program as it was started
    // (a relative path, say), the record names a library by the file it loaded and the program
    // by no name at all, which /proc then gives.
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ThisModuleFolder), &info,
                reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 ||
        object == nullptr) {
        return {};
    }
    if (object->l_name != nullptr && object->l_name[0] != '\0') {
        return FolderOf(object->l_name);
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : FolderOf(program.string());
#endif
}

} // namespace platform
