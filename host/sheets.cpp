#include "sheets.h"

#include "cli/commands.h"
#include "display_probe.h"
#include "link/resource_name.h"
#include "platform/library.h"
#include "plugin/qxgpibconf.h"

#include <cstdio>
#include <filesystem>

namespace {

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

} // namespace

int RunSheets(std::string modulePath, const SheetCall& call) {
    if (const std::string problem = DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr,
                     "quillon: there is no display to show the configuration on (%s); run it\n"
                     "on a desktop session or under a virtual display, e.g. xvfb-run -a quillon "
                     "...\n",
                     problem.c_str());
        return kCfgExitUsage;
    }
    if (modulePath.empty()) {
        modulePath = DefaultModulePath();
    }
    // The module, loaded for the length of one call.
    const platform::LoadedLibrary module(modulePath);
    if (module.handle() == nullptr) {
        std::fprintf(stderr, "quillon: cannot load the configuration module %s: %s\n",
                     modulePath.c_str(), platform::SystemLibraryLoader().LastError().c_str());
        return kCfgExitUsage;
    }
    if (call.interface) {
        const auto configure = module.Find<ConfigureGpibIntfFn>("ConfigureGpibIntf");
        if (configure == nullptr) {
            std::fprintf(stderr, "quillon: %s has no ConfigureGpibIntf\n", modulePath.c_str());
            return kCfgExitUsage;
        }
        return configure(call.key, 0, 0);
    }
    const auto configure = module.Find<ConfigureGpibVxiFn>("ConfigureGpibVxi");
    if (configure == nullptr) {
        std::fprintf(stderr, "quillon: %s has no ConfigureGpibVxi\n", modulePath.c_str());
        return kCfgExitUsage;
    }
    std::uintptr_t resource = call.resource;
    if (call.interfaceType == kCfgTypeResourceName) {
        resource = reinterpret_cast<std::uintptr_t>(call.resourceName.c_str());
    }
    return configure(resource, call.interfaceType, 0);
}
