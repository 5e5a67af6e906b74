// The VISA library (and the GPIB driver configuration library) quillon binds, chosen without
// rebuilding: --visa-library PATH, else the key visa-library of the user's configuration file
// ($XDG_CONFIG_HOME/tessel/libraries.conf; on Windows %APPDATA%\tessel\libraries.conf), else of
// the system's (/etc/tessel/libraries.conf; %ProgramData%\tessel\libraries.conf), else the name
// the module was built with, found on the library search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace library_choice {

// One library quillon may be told to bind in place of the module's built-in name.
struct Library {
    const char* key;         // the configuration key; the option is "--" and the key
    const char* builtInName; // the name the module (and quillon) bind
    const char* what;        // as messages name it
};

// The libraries, VISA first.
const std::vector<Library>& Libraries();

// What is bound under a built-in name in this process.
struct Chosen {
    std::string path;   // the file; empty: the built-in name on the library search path
    std::string source; // "--visa-library", or the configuration file that named it
    std::string value;  // as the option or the file gave it
};

// Run first in main, before anything else. Without a choice, or in a process already bound as
// chosen (a re-executed quillon and every child it starts), returns nothing and the program goes
// on. Otherwise checks that the loader can load each chosen file (a file it cannot is refused
// with the loader's reason), makes the built-in names resolve to the chosen files and runs
// quillon again with the same words (on Windows: keeps the chosen files loaded, where the
// module's load by the built-in name finds them, and goes on); returns only the exit status of
// a refusal (2).
std::optional<int> Bind(int argc, char** argv);

// The choice in force for a built-in name (after Bind).
Chosen ChosenFor(std::string_view builtInName);

// One line for quillon --version and info: "NAME" or "NAME bound to PATH (from SOURCE)".
std::string Describe(const Library& library);

#if !defined(_WIN32)
// Why a configuration file (or its folder) with this owner and mode may not be honoured when
// it must belong to requiredOwner; empty when it may. Nobody but the owner may write it.
std::string OwnershipProblem(uid_t owner, mode_t mode, uid_t requiredOwner);
#endif

// A configuration file's text: "key = value" lines, blank lines and "#" comments. Each
// Libraries() key found is set in values (in Libraries() order; empty: not set); a line that is
// no such setting is a problem ("FILE:LINE: ...").
struct Settings {
    std::vector<std::string> values;
    std::vector<std::string> problems;
};
Settings ParseSettings(std::string_view text, const std::string& file);

} // namespace library_choice
