#include "cli/install_kind.h"

#include "cli/controller.h"
#include "platform/module_folder.h"

#include <filesystem>
#include <system_error>

namespace cli {

std::string NoVisaLibraryAdvice() {
    const std::string library = VisaLibraryName();
    std::string advice = "Install a VISA library that puts " + library +
                         " on the library search path, or name a library of another name or "
                         "folder with quillon --visa-library PATH (or the key visa-library in "
                         "~/.config/tessel/libraries.conf).";
    // This code is linked into the program: its folder is the program's.
    const std::filesystem::path bin = platform::ThisModuleFolder();
    std::error_code error;
    if (!bin.empty() && std::filesystem::exists(bin.parent_path() / "CMakeCache.txt", error)) {
        // A source build: its own simulated controller, and the name it binds.
        const std::filesystem::path sim = bin.parent_path() / "sim-visa" / library;
        advice += " This build binds " + library +
                  " (-DTESSEL_VISA_LIBRARY=NAME chooses another name when configuring); its "
                  "simulated controller: quillon --visa-library " +
                  sim.string() + ".";
    } else if (std::filesystem::exists(bin / "quillon-sim", error)) {
        advice += " To try it without hardware: quillon-sim, with the simulated controllers of "
                  "the quillon-sim package.";
    } else {
        advice += " To try it without hardware, install the quillon-sim package and run "
                  "quillon-sim.";
    }
    return advice;
}

} // namespace cli
