// How a chosen library is bound on Windows. The module loads VISA by its built-in file name
// (visa32.dll), and Windows gives a load by a bare name the module of that name that the
// process has loaded already, wherever it came from. So quillon loads each chosen file first,
// by its full path, and keeps it loaded: every later load by the built-in name, the module's,
// the window's, the command line's, gets it. The chosen file must therefore carry the built-in
// name. The choice goes to every child quillon starts in QUILLON_LIBRARY_BINDING, which loads
// the same files without reading the configuration files again.
#include "library_choice_system.h"

#include "platform/windows_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <windows.h>

#include <aclapi.h>

namespace library_choice {
namespace {

constexpr const char* kBindingVariable = "QUILLON_LIBRARY_BINDING";

std::string Env(const char* name) {
    return platform::EnvironmentText(name);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// "C:\x", "C:/x" or "\\server\share\x".
bool IsAbsolute(const std::string& path) {
    return (path.size() > 2 && path[1] == ':' && IsSeparator(path[2])) ||
           (path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    return CompareStringOrdinal(platform::Wide(a).c_str(), -1, platform::Wide(b).c_str(), -1,
                                TRUE) == CSTR_EQUAL;
}

// Whether the file's owner is the administrators, the system or (when allowed) this user; the
// system's configuration file may only be an administrator's, as /etc's are root's.
std::string OwnerProblem(HANDLE file, bool userMayOwn) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
        return "its owner cannot be read";
    }
    bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) != 0 ||
                   IsWellKnownSid(owner, WinLocalSystemSid) != 0;
    HANDLE token = nullptr;
    if (!trusted && userMayOwn && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) != 0) {
        char buffer[256] = {};
        DWORD size = 0;
        if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != 0) {
            trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
        }
        CloseHandle(token);
    }
    LocalFree(descriptor);
    if (trusted) {
        return {};
    }
    return userMayOwn ? "it belongs to another user" : "it does not belong to the administrators";
}

// The file's text (empty when there is none); false with the reason when it may not be used.
bool ReadFileOwnedRightly(const std::string& file, bool userMayOwn, std::string* text,
                          std::string* problem) {
    text->clear();
    HANDLE handle =
        CreateFileW(platform::Wide(file).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return true;
        }
        *problem = "cannot read the configuration file " + file + ": " + platform::ErrorText(code);
        return false;
    }
    std::string why = GetFileType(handle) != FILE_TYPE_DISK ? "it is not a regular file"
                                                            : OwnerProblem(handle, userMayOwn);
    char buffer[4096];
    DWORD n = 0;
    while (why.empty() && ReadFile(handle, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) {
        text->append(buffer, n);
        if (text->size() > 65536) {
            why = "it is longer than 64 KiB";
        }
    }
    CloseHandle(handle);
    if (!why.empty()) {
        *problem = "the configuration file " + file + " is not used: " + why;
        return false;
    }
    return true;
}

// Loads file the way the module would find it afterwards: a full path with its folder first
// for the DLLs it needs, a bare name on the safe search path. Null with the reason when not.
HMODULE Load(const std::string& file, std::string* reason) {
    HMODULE module = nullptr;
    if (file.find_first_of("\\/:") == std::string::npos) {
        module =
            LoadLibraryExW(platform::Wide(file).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    } else {
        wchar_t full[MAX_PATH * 4] = {};
        const DWORD length =
            GetFullPathNameW(platform::Wide(file).c_str(), MAX_PATH * 4, full, nullptr);
        if (length == 0 || length >= MAX_PATH * 4) {
            *reason = "its path cannot be made absolute";
            return nullptr;
        }
        module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (module == nullptr) {
        *reason = platform::LastErrorText();
    }
    return module;
}

std::string ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH * 4);
    return length > 0 && length < MAX_PATH * 4 ? platform::Narrow({path, length}) : std::string();
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

} // namespace

// The user's (%APPDATA%), which the user or the administrators may own, and the machine's
// (%ProgramData%), which only the administrators may.
std::vector<system::ConfigFile> system::ConfigFiles() {
    const std::string user = Env("APPDATA");
    const std::string common = Env("ProgramData");
    return {{user.empty() ? "" : user + "\\tessel\\libraries.conf", true},
            {common.empty() ? "" : common + "\\tessel\\libraries.conf", false}};
}

bool system::ReadTrustedFile(const ConfigFile& file, std::string* text, std::string* problem) {
    return ReadFileOwnedRightly(file.path, file.users, text, problem);
}

bool system::Resolve(const Library& library, const std::string& value, const std::string& source,
                     std::string* path, std::string* problem) {
    const std::string intro =
        std::string("cannot use the ") + library.what + " " + value + " (from " + source + "): ";
    if (HasControl(value)) {
        *problem = intro + "its name holds a control character";
        return false;
    }
    if (source != std::string("--") + library.key &&
        value.find_first_of("\\/:") != std::string::npos && !IsAbsolute(value)) {
        *problem = intro + "a configuration file names a library by an absolute path or a "
                           "file name alone";
        return false;
    }
    if (!SameName(FileNameOf(value), library.builtInName)) {
        *problem = intro + "on Windows the file must be named " + library.builtInName +
                   ", the name the module loads";
        return false;
    }
    std::string reason;
    const HMODULE module = Load(value, &reason);
    if (module == nullptr) {
        *problem = intro + reason;
        return false;
    }
    // Left loaded for the lifetime of the process: that is the binding.
    *path = ModulePath(module);
    if (path->empty() || HasControl(*path)) {
        *problem = intro + "the loader does not say which file it loaded";
        return false;
    }
    return true;
}

bool system::Inherited(const std::vector<std::string>& options, std::vector<Chosen>* chosen) {
    const std::string binding = Env(kBindingVariable);
    if (binding.empty()) {
        return false;
    }
    const std::vector<std::string> lines = Lines(binding);
    if (lines.size() != 3 * Libraries().size()) {
        return false;
    }
    chosen->assign(Libraries().size(), {});
    for (std::size_t n = 0; n < Libraries().size(); ++n) {
        (*chosen)[n] = {lines[3 * n], lines[3 * n + 1], lines[3 * n + 2]};
        // An option given here that the inherited binding does not hold is a new choice.
        if (!options[n].empty() && options[n] != (*chosen)[n].value) {
            return false;
        }
    }
    for (const Chosen& entry : *chosen) {
        std::string reason;
        if (!entry.path.empty() && Load(entry.path, &reason) == nullptr) {
            return false;
        }
    }
    return true;
}

std::optional<int> system::Apply(char** /*argv*/, const std::vector<Chosen>& chosen, bool any) {
    if (!any) {
        _wputenv_s(platform::Wide(kBindingVariable).c_str(), L"");
        return std::nullopt;
    }
    std::string text;
    for (const Chosen& entry : chosen) {
        std::string source = entry.source;
        std::replace(source.begin(), source.end(), '\n', '?');
        text += entry.path + "\n" + source + "\n" + entry.value + "\n";
    }
    // In UTF-16, so that a path beyond the ANSI code page reaches the children whole.
    if (_wputenv_s(platform::Wide(kBindingVariable).c_str(), platform::Wide(text).c_str()) != 0) {
        return Refuse("cannot pass the chosen library on to the sessions quillon starts");
    }
    Current() = chosen;
    return std::nullopt;
}

} // namespace library_choice
