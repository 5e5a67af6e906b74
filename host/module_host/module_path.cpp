/*
 * Probes folders relative to the running program's and returns the first module path that exists,
 * or a bare file name.
 */
#include "module_path.h"

#include "platform/module_folder.h"

#include <filesystem>
#include <system_error>

namespace module_host {

std::string DefaultModulePath() {
    const std::string folder = platform::ThisModuleFolder();
    if (!folder.empty()) {
        const std::filesystem::path bindir(folder);
        for (const std::filesystem::path& candidate :
             {bindir / TESSEL_MODULE_DIR_FROM_BINDIR, bindir.parent_path() / "lib", bindir}) {
            // Folds ".." by text alone, links unresolved: /a/bin/../lib becomes /a/lib.
            const auto module = (candidate / TESSEL_MODULE_FILE_NAME).lexically_normal();
            // Taking the error here keeps exists from throwing; a folder that cannot be examined
            // counts as a miss.
            std::error_code error;
            if (std::filesystem::exists(module, error)) {
                return module.string();
            }
        }
    }
    return TESSEL_MODULE_FILE_NAME;
}

} // namespace module_host
