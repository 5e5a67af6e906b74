// Which library is bound under each built-in name: the options and the configuration files
// read, each chosen file loaded as the module would load it, then bound as each system allows
// (library_choice_system.h).
#include "library_choice.h"

#include "library_choice_system.h"

#include <algorithm>
#include <cstdio>
#include <string>

#ifndef TESSEL_VISA_LIBRARY
#error "TESSEL_VISA_LIBRARY must name the VISA library"
#endif
#ifndef TESSEL_BUSIFCFG_LIBRARY
#error "TESSEL_BUSIFCFG_LIBRARY must name the GPIB driver configuration library"
#endif

namespace library_choice {
namespace {

constexpr int kRefused = 2;

} // namespace

// Made on the first call with one empty entry per library, in Libraries() order, so a lookup
// before Bind finds no choice and falls back to the built-in name.
std::vector<Chosen>& Current() {
    static std::vector<Chosen> chosen(Libraries().size());
    return chosen;
}

int Refuse(const std::string& text) {
    std::fprintf(stderr, "quillon: %s\n", text.c_str());
    return kRefused;
}

bool HasControl(std::string_view text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as below 0x20. Newlines must be caught because the POSIX binding text is split at
    // them.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

namespace {

std::string Trimmed(std::string_view text) {
    // With '\r' in the set, a file with CRLF line ends reads like one with LF.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The options' values, before the command: --visa-library PATH or --visa-library=PATH (the last
// one given counts).
bool ParseOptions(int argc, char** argv, std::vector<std::string>* values, std::string* problem) {
    // An empty slot means the option was not given, which is what Bind tests before it reads the
    // files.
    values->assign(Libraries().size(), {});
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.empty() || word[0] != '-') {
            return true; // the command: what follows is its own
        }
        // Its value is skipped too, or the module's path would be taken for the command and end
        // the scan.
        if (word == "--module") {
            ++i;
            continue;
        }
        // A word that matches no key is passed over without complaint. After ++i, word still views
        // the option, so the remaining keys are not compared with its value.
        for (std::size_t n = 0; n < Libraries().size(); ++n) {
            const std::string option = std::string("--") + Libraries()[n].key;
            if (word == option) {
                // A following word that starts with '-' is taken as a forgotten path; a file so
                // named can still be given in the "=" form.
                if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
                    *problem = option + " needs the PATH of the library before the command";
                    return false;
                }
                (*values)[n] = argv[++i];
            } else if (word.rfind(option + "=", 0) == 0) {
                (*values)[n] = std::string(word.substr(option.size() + 1));
                if ((*values)[n].empty()) {
                    *problem = option + " needs the PATH of the library";
                    return false;
                }
            }
        }
    }
    return true;
}

// The values the configuration files give, the user's over the system's, with the file each
// came from.
bool ReadFiles(std::vector<std::string>* values, std::vector<std::string>* sources,
               std::string* problem) {
    values->assign(Libraries().size(), {});
    sources->assign(Libraries().size(), {});
    // The user's file comes first and only empty slots are filled, so the choice is made key by
    // key: if the user's file sets visa-library alone, gpib-driver-library can still come from the
    // system's.
    for (const system::ConfigFile& config : system::ConfigFiles()) {
        std::string text;
        if (config.path.empty()) {
            continue;
        }
        if (!system::ReadTrustedFile(config, &text, problem)) {
            return false;
        }
        const std::string& file = config.path;
        const Settings settings = ParseSettings(text, file);
        // One bad line refuses the run, even in the system's file when the user's has already set
        // both keys.
        if (!settings.problems.empty()) {
            *problem = settings.problems.front();
            return false;
        }
        for (std::size_t n = 0; n < values->size(); ++n) {
            if ((*values)[n].empty() && !settings.values[n].empty()) {
                (*values)[n] = settings.values[n];
                (*sources)[n] = file;
            }
        }
    }
    return true;
}

} // namespace

const std::vector<Library>& Libraries() {
    // The order is a contract: options, values, sources and Chosen entries share this index, and
    // the POSIX binding text is written and read back in it. A new key must also go into the
    // "known:" list in ParseSettings.
    static const std::vector<Library> libraries = {
        {"visa-library", TESSEL_VISA_LIBRARY, "VISA library"},
        {"gpib-driver-library", TESSEL_BUSIFCFG_LIBRARY, "GPIB driver configuration library"},
    };
    return libraries;
}

Settings ParseSettings(std::string_view text, const std::string& file) {
    Settings settings;
    settings.values.assign(Libraries().size(), {});
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string line = Trimmed(text.substr(0, end));
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the same
        // text and the loop would not end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only a '#' that starts the line makes a comment; a later one belongs to the value.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string problem = file + ":" + std::to_string(lineNumber) + ": ";
        // The first '=' splits the line, so "visa-library = /opt/a=b.so" gives the value
        // "/opt/a=b.so".
        const std::size_t equals = line.find('=');
        const std::string key = Trimmed(std::string_view(line).substr(0, equals));
        const std::string value =
            equals == std::string::npos ? std::string() : Trimmed(line.substr(equals + 1));
        const auto known = std::find_if(Libraries().begin(), Libraries().end(),
                                        [&key](const Library& l) { return key == l.key; });
        // Tested first because without '=' the key holds the whole line and would be reported as
        // unknown.
        if (equals == std::string::npos) {
            problem += "no \"key = value\": ";
            problem += line;
        } else if (known == Libraries().end()) {
            problem += "unknown key ";
            problem += key;
            problem += " (known: visa-library, gpib-driver-library)";
        } else if (value.empty()) {
            problem += key;
            problem += " names no library";
        } else {
            // A key repeated in one file takes its last value.
            settings.values[static_cast<std::size_t>(known - Libraries().begin())] = value;
            continue;
        }
        settings.problems.push_back(problem);
    }
    return settings;
}

Chosen ChosenFor(std::string_view builtInName) {
    for (std::size_t n = 0; n < Libraries().size(); ++n) {
        if (builtInName == Libraries()[n].builtInName) {
            return Current()[n];
        }
    }
    return {};
}

std::string Describe(const Library& library) {
    const Chosen chosen = ChosenFor(library.builtInName);
    if (chosen.path.empty()) {
        return std::string(library.builtInName) + " (from the library search path)";
    }
    return std::string(library.builtInName) + " bound to " + chosen.path + " (from " +
           chosen.source + ")";
}

std::optional<int> Bind(int argc, char** argv) {
    std::vector<std::string> options;
    std::string problem;
    if (!ParseOptions(argc, argv, &options, &problem)) {
        return Refuse(problem + "\nRun quillon --help for the commands.");
    }
    std::vector<Chosen> chosen;
    // Must come before the files are read, so that a child keeps its parent's choice even if they
    // have changed since.
    if (system::Inherited(options, &chosen)) {
        Current() = chosen;
        return std::nullopt;
    }

    std::vector<std::string> values = options;
    std::vector<std::string> sources(Libraries().size());
    // With both options given the files are not opened, so a bad one cannot stop the run.
    if (std::any_of(options.begin(), options.end(),
                    [](const std::string& v) { return v.empty(); })) {
        if (!ReadFiles(&values, &sources, &problem)) {
            return Refuse(problem + "; fix it, or name the library with --visa-library");
        }
    }
    // Cleared again because Inherited may have filled entries before an option that differs made
    // it return false.
    chosen.assign(Libraries().size(), {});
    bool any = false;
    for (std::size_t n = 0; n < Libraries().size(); ++n) {
        // ReadFiles overwrites values, so the options are put back over what the files gave.
        if (!options[n].empty()) {
            values[n] = options[n];
            sources[n] = std::string("--") + Libraries()[n].key;
        }
        if (values[n].empty()) {
            continue;
        }
        // The source is passed as well because on POSIX a relative path with a slash is accepted
        // only from the option.
        if (!system::Resolve(Libraries()[n], values[n], sources[n], &chosen[n].path, &problem)) {
            return Refuse(problem);
        }
        chosen[n].source = sources[n];
        // Kept as given, not resolved: Inherited compares a repeated option with this text to tell
        // the same choice from a new one.
        chosen[n].value = values[n];
        any = true;
    }
    // Called without a choice too, since on POSIX it then clears a stale binding from the
    // environment. With one, POSIX replaces the process here, and the new one fills Current()
    // through Inherited.
    return system::Apply(argv, chosen, any);
}

} // namespace library_choice
