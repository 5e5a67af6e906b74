// What the tests below Qt need from the operating system beyond the platform layer: the
// environment, the process id, a scratch folder, and whether a library is still loaded.
#pragma once

#include <filesystem>
#include <string>

namespace testos {

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);
unsigned long ProcessId();

// A new, empty folder under the system's temporary folder, its name starting with prefix;
// empty when it cannot be created.
std::filesystem::path MakeScratchFolder(const std::string& prefix);

// Blocks for at least this many milliseconds (fractions count); a single sleep may end up to a
// tick early on some systems.
void SleepAtLeast(double milliseconds);

// True while the library with this path or file name is loaded in the process.
bool LibraryResident(const std::string& fileName);

} // namespace testos
