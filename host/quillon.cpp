// quillon: loads the configuration module by file name, finds its exports by name and calls
// them. The exit status is the called function's result (-1 shows as 255); 2 for bad
// arguments or a module that cannot be used.
#include "platform/library.h"
#include "plugin/qxgpibconf.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "Usage:\n"
    "  quillon [--module PATH] gpib-vxi BOARD LA       configure GPIB-VXI<BOARD>::<LA>::INSTR\n"
    "  quillon [--module PATH] gpib-vxi --resource NAME configure the VISA resource NAME\n"
    "  quillon [--module PATH] gpib-intf KEY           configure the GPIB interface KEY\n"
    "  quillon --help\n"
    "\n"
    "BOARD and LA are 0 to 255, KEY is 0 to 4294967295 (decimal, or hex with 0x).\n"
    "The module defaults to libqxgpibconf.so beside the program (../lib), then the\n"
    "library search path. The exit status is the module's result: 0 done, 255 failed\n"
    "(the module has told the user why), 2 bad arguments or no usable module.\n";

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

int Usage(const char* problem) {
    std::fprintf(stderr, "quillon: %s\n\n%s", problem, kUsage);
    return kUsageError;
}

std::string DefaultModulePath() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = self.parent_path().parent_path() / "lib" / "libqxgpibconf.so";
        if (std::filesystem::exists(beside, error)) {
            return beside.string();
        }
    }
    return "libqxgpibconf.so";
}

// The module, loaded for the length of one call.
class Module {
public:
    explicit Module(const std::string& path)
        : loader_(platform::SystemLibraryLoader()), handle_(loader_.Load(path)) {}
    ~Module() {
        if (handle_ != nullptr) {
            loader_.Unload(handle_);
        }
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    template <typename Fn> Fn Find(const char* name) {
        return reinterpret_cast<Fn>(loader_.FindSymbol(handle_, name));
    }

private:
    platform::LibraryLoader& loader_;
    platform::LibraryHandle handle_;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string modulePath;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() >= 2 && args[0] == "--module") {
        modulePath = std::string(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        return Usage("no command given");
    }
    if (modulePath.empty()) {
        modulePath = DefaultModulePath();
    }

    const std::string_view command = args[0];
    std::uintptr_t resource = 0;
    std::uint32_t interfaceType = 0;
    std::uint32_t key = 0;
    std::string resourceName;
    if (command == "gpib-vxi" && args.size() == 3 && args[1] == "--resource") {
        resourceName = std::string(args[2]);
        interfaceType = 7;
    } else if (command == "gpib-vxi" && args.size() == 3) {
        const auto board = ParseNumber(args[1], 255);
        const auto la = ParseNumber(args[2], 255);
        if (!board || !la) {
            return Usage("BOARD and LA must be numbers from 0 to 255");
        }
        resource = (std::uintptr_t{*board} << 8) | *la;
        interfaceType = 6;
    } else if (command == "gpib-intf" && args.size() == 2) {
        const auto parsed = ParseNumber(args[1], 0xFFFFFFFF);
        if (!parsed) {
            return Usage("KEY must be a number from 0 to 4294967295");
        }
        key = *parsed;
    } else {
        return Usage("unknown command or wrong number of arguments");
    }

    // Without a display the toolkit would end the process; say so instead.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        std::fputs(
            "quillon: there is no display to show the configuration on; run it on a desktop\n"
            "session or under a virtual display, e.g. xvfb-run -a quillon ...\n",
            stderr);
        return kUsageError;
    }

    Module module(modulePath);
    if (!module.loaded()) {
        std::fprintf(stderr, "quillon: cannot load the configuration module %s\n",
                     modulePath.c_str());
        return kUsageError;
    }
    if (command == "gpib-intf") {
        const auto configure = module.Find<ConfigureGpibIntfFn>("ConfigureGpibIntf");
        if (configure == nullptr) {
            std::fprintf(stderr, "quillon: %s has no ConfigureGpibIntf\n", modulePath.c_str());
            return kUsageError;
        }
        return configure(key, 0, 0);
    }
    const auto configure = module.Find<ConfigureGpibVxiFn>("ConfigureGpibVxi");
    if (configure == nullptr) {
        std::fprintf(stderr, "quillon: %s has no ConfigureGpibVxi\n", modulePath.c_str());
        return kUsageError;
    }
    if (interfaceType == 7) {
        resource = reinterpret_cast<std::uintptr_t>(resourceName.c_str());
    }
    return configure(resource, interfaceType, 0);
}
