// What binding a chosen library takes on each system (library_choice_posix.cpp: links on
// LD_LIBRARY_PATH and quillon run again; library_choice_win.cpp: the chosen DLL loaded first,
// which the module's load by the built-in name then finds), and what both share.
#pragma once

#include "library_choice.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace library_choice {

// The choice in force in this process, one entry per Libraries() entry.
std::vector<Chosen>& Current();
// Says text on standard error and gives the exit status of a refusal.
int Refuse(const std::string& text);
bool HasControl(std::string_view text);

namespace system {

// A configuration file: its path ("" where this system has no place for it) and whether it is
// the user's (else the machine's, which only the system's administrators may own).
struct ConfigFile {
    std::string path;
    bool users = false;
};

// The configuration files, the user's first.
std::vector<ConfigFile> ConfigFiles();

// The file's text (empty when there is none); false with the reason when it may not be trusted
// (someone other than its rightful owner may write it).
bool ReadTrustedFile(const ConfigFile& file, std::string* text, std::string* problem);

// Loads the chosen file as the module would load it and gives its absolute path; the
// loader's own reason when it cannot.
bool Resolve(const Library& library, const std::string& value, const std::string& source,
             std::string* path, std::string* problem);

// The binding this process inherited from the quillon that started it, when the options given
// here agree with it; false when there is none or it is stale.
bool Inherited(const std::vector<std::string>& options, std::vector<Chosen>* chosen);

// Binds chosen (any: at least one library is chosen), for this process and the children it
// starts; returns only the exit status of a refusal. May run quillon again with argv.
std::optional<int> Apply(char** argv, const std::vector<Chosen>& chosen, bool any);

} // namespace system
} // namespace library_choice
