#include "cli/install_kind.h"

#include "cli/controller.h"

#include <filesystem>
#include <system_error>

namespace cli {
namespace {

// The folder of the running program; empty when the system does not tell.
std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

} // namespace

std::string NoVisaLibraryAdvice() {
    const std::string library = VisaLibraryName();
    std::string advice = "Install a VISA library that puts " + library +
                         " on the library search path, or name a library of another name or "
                         "folder with quillon --visa-library PATH (or the key visa-library in "
                         "~/.config/tessel/libraries.conf).";
    const std::filesystem::path bin = ProgramFolder();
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
