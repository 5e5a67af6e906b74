// Where quillon finds the configuration module.
#pragma once

#include <string>

namespace module_host {

// The module in its installed folder (named at build time relative to the program's, so that a
// moved installation works), else in ../lib (the build tree) or beside the program (Windows),
// else its file name alone, for the library search path.
std::string DefaultModulePath();

} // namespace module_host
