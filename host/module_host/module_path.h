// Where quillon finds the configuration module.
#pragma once

#include <string>

namespace module_host {

// The module in its installed folder (named at build time relative to the program's, so that a
// moved installation works), else beside the program in ../lib (the build tree), else its file
// name alone, for the library search path.
std::string DefaultModulePath();

} // namespace module_host
