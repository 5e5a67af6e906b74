// A Windows host of plain Win32, without Qt, as the module's real host is: its own top-level
// window, the module loaded by LoadLibrary and its four functions found by name, then the calls
// named on the command line, made from the window's message loop as a menu command would make
// them; each result printed on standard output.
//
//   winhost [--module PATH] [--dll-dir DIR] [--stay] CALL...
//     vxi:NUMBER      ConfigureGpibVxi(NUMBER, 6, 0): a packed board and logical address
//     vxi:RESOURCE    ConfigureGpibVxi(RESOURCE, 7, 0): a VISA resource name
//     intf:KEY        ConfigureGpibIntf(KEY, 0, 0)
//   --module PATH     the module's file (default: qxgpibconf.dll beside this program)
//   --dll-dir DIR     a folder the process's libraries are also looked for in (AddDllDirectory),
//                     as a host adds the folder of its instrument drivers
//   --stay            after the calls, wait for a click or a key in the window, then end
//
// It prints "host: window 0x..." with its window's handle when the window is up, "host: enabled
// 0|1" whenever its window is disabled or enabled, "host: after the calls enabled=.. active=.."
// and "host: input" when its window takes a click or a key. Exit status: 0 when every call
// returned as printed, 2 when the module or a function could not be found.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ConfigureGpibVxiFn = std::int32_t(__stdcall*)(std::uintptr_t, std::uint32_t, std::uint32_t);
using ConfigureGpibIntfFn = std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t);
using InitializeFn = std::int32_t(__stdcall*)();
using SetLanguageFn = std::int32_t(__stdcall*)(std::uint32_t);

constexpr UINT kRunCalls = WM_APP + 1;
constexpr wchar_t kClassName[] = L"TesselWin32Host";

struct Module {
    HMODULE handle = nullptr;
    ConfigureGpibVxiFn configureGpibVxi = nullptr;
    ConfigureGpibIntfFn configureGpibIntf = nullptr;
    InitializeFn initialize = nullptr;
    SetLanguageFn setLanguage = nullptr;
};

struct Host {
    Module module;
    std::vector<std::string> calls;
    bool stay = false;
    int status = 0;
};

Host g_host;

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

template <typename Fn> bool Find(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (fn == nullptr) {
        Say("host: %s not found: error %lu", name, GetLastError());
        return false;
    }
    return true;
}

// The module by its path; its Qt and run-time DLLs are looked for in its own folder first,
// which the loader takes only from a full path with backslashes.
bool LoadModule(const std::wstring& path, Module& module) {
    std::wstring full(MAX_PATH, L'\0');
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        Say("host: the module's path is no path: error %lu", GetLastError());
        return false;
    }
    full.resize(length);
    module.handle = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module.handle == nullptr) {
        Say("host: the module could not be loaded: error %lu", GetLastError());
        return false;
    }
    return Find(module.handle, "ConfigureGpibVxi", module.configureGpibVxi) &&
           Find(module.handle, "ConfigureGpibIntf", module.configureGpibIntf) &&
           Find(module.handle, "Initialize", module.initialize) &&
           Find(module.handle, "SetLanguage", module.setLanguage);
}

// A number in C notation (0x7, 7), or nothing.
bool ParseNumber(const std::string& text, unsigned long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

void RunCall(const std::string& call) {
    const Module& m = g_host.module;
    unsigned long number = 0;
    if (call.rfind("vxi:", 0) == 0) {
        const std::string argument = call.substr(4);
        std::int32_t result = 0;
        if (ParseNumber(argument, number)) {
            result = m.configureGpibVxi(number, 6, 0);
        } else {
            result = m.configureGpibVxi(reinterpret_cast<std::uintptr_t>(argument.c_str()), 7, 0);
        }
        Say("host: ConfigureGpibVxi(%s) = %ld", argument.c_str(), static_cast<long>(result));
    } else if (call.rfind("intf:", 0) == 0 && ParseNumber(call.substr(5), number)) {
        const std::int32_t result = m.configureGpibIntf(number, 0, 0);
        Say("host: ConfigureGpibIntf(%lu) = %ld", number, static_cast<long>(result));
    } else {
        Say("host: unknown call %s", call.c_str());
        g_host.status = 2;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kRunCalls: {
        Say("host: Initialize() = %ld", static_cast<long>(g_host.module.initialize()));
        for (const std::string& call : g_host.calls) {
            RunCall(call);
        }
        Say("host: after the calls enabled=%d active=%d", IsWindowEnabled(window) ? 1 : 0,
            GetActiveWindow() == window ? 1 : 0);
        if (!g_host.stay) {
            DestroyWindow(window);
        }
        return 0;
    }
    case WM_ENABLE:
        Say("host: enabled %d", wParam != 0 ? 1 : 0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
        Say("host: input");
        if (g_host.stay) {
            DestroyWindow(window);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        const wchar_t text[] = L"A host of plain Win32: the module's sheets belong to this window.";
        TextOutW(dc, 10, 10, text, static_cast<int>(wcslen(text)));
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::wstring Widen(const char* text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

// qxgpibconf.dll in this program's folder.
std::wstring DefaultModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    path.resize(length);
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) +
           L"qxgpibconf.dll";
}

} // namespace

int main(int argc, char** argv) {
    std::wstring modulePath = DefaultModulePath();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--module" && i + 1 < argc) {
            modulePath = Widen(argv[++i]);
        } else if (arg == "--dll-dir" && i + 1 < argc) {
            const std::wstring folder = Widen(argv[++i]);
            if (AddDllDirectory(folder.c_str()) == nullptr) {
                Say("host: %s cannot be added: error %lu", argv[i], GetLastError());
                return 2;
            }
        } else if (arg == "--stay") {
            g_host.stay = true;
        } else {
            g_host.calls.push_back(arg);
        }
    }
    if (!LoadModule(modulePath, g_host.module)) {
        return 2;
    }

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kClassName, L"Win32 Host", WS_OVERLAPPEDWINDOW, 40, 40, 640,
                                  420, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        Say("host: no window: error %lu", GetLastError());
        return 2;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    Say("host: window 0x%llx",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    PostMessageW(window, kRunCalls, 0, 0);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    FreeLibrary(g_host.module.handle);
    Say("host: done");
    return g_host.status;
}
