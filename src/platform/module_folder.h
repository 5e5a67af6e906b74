// The folder of the library or program that holds this code.
#pragma once

#include <string>

namespace platform {

// The folder of the module (DLL, shared library or program) this function is linked into, as
// the system loader resolved it, without a trailing separator; empty when the system cannot
// tell.
std::string ThisModuleFolder();

} // namespace platform
