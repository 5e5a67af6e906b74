#include "cli/install_kind.h"

#include "cli/controller.h"
#include "platform/module_folder.h"

#include <filesystem>
#include <system_error>

namespace cli {
namespace {

// The user's configuration file of the library choice, and where an installation keeps the
// simulated controller: the quillon-sim package on Linux, the folder simulator beside the
// module's on Windows.
#if defined(_WIN32)
constexpr const char* kUserChoiceFile = "%APPDATA%\\tessel\\libraries.conf";
#else
constexpr const char* kUserChoiceFile = "~/.config/tessel/libraries.conf";
#endif

} // namespace

std::string NoVisaLibraryAdvice() {
    const std::string library = VisaLibraryName();
    std::string advice = "Install a VISA library that puts " + library +
                         " on the library search path, or name a library of another name or "
                         "folder with quillon --visa-library PATH (or the key visa-library in " +
                         std::string(kUserChoiceFile) + ").";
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
    } else if (const std::filesystem::path sim = bin.parent_path() / "simulator" / library;
               std::filesystem::exists(sim, error)) {
        // Windows' folders: the simulated controller installed beside the module's folder.
        advice += " To try it without hardware, with the simulated controller: quillon "
                  "--visa-library " +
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
