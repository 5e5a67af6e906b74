// How this quillon came to the machine, for advice that fits: run from the build tree of a
// source build, or installed (the Debian packages, cmake --install).
#pragma once

#include <string>

namespace cli {

// What to do when the VISA library cannot be loaded, in whole sentences without a final line
// feed: another library named without rebuilding; for a package user the simulated controllers
// of quillon-sim, for a source build the build's own simulated library and the build setting.
std::string NoVisaLibraryAdvice();

} // namespace cli
