/*
 * Turns one backup --all into a list of single backup commands, one for each instrument the VISA
 * library lists. BackupAll checks the folder, then the library, then the list, and each failed
 * check prints its reason to stderr and returns kExitFailed before a child command is built. The
 * finished list goes to OnMany, whose result becomes the exit status.
 */
#include "cli/backup_all.h"

#include "cli/controller.h"
#include "cli/file_io.h"
#include "cli/instrument_search.h"
#include "cli/on_many.h"
#include "cli/outside_text.h"

#include <cstdio>
#include <filesystem>

namespace cli {
namespace {

// Why the VISA library cannot list the instruments; empty when it can.
std::string LibraryProblem(const VisaLibraryReport& library) {
    if (!library.loaded) {
        return "cannot load the VISA library " + library.name + ": " + library.loadError;
    }
    // Reached only when the library did load, so a load error takes precedence over missing
    // functions. Only the first missing name is told.
    if (!library.missing.empty()) {
        return "the VISA library " + library.name + " lacks " + library.missing.front();
    }
    return library.searchProblem;
}

} // namespace

int BackupAll(const Invocation& c) {
    const std::string& folder = c.operands.files[0];
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that does not exist
    // gets the same message as one that is a plain file.
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "quillon: backup --all: %s is not a folder\n",
                     EscapeControls(folder).c_str());
        return kExitFailed;
    }
    // A file can be made there, before any controller is read for it.
    if (std::string problem; !CanCreateFileIn(folder, &problem)) {
        std::fprintf(stderr, "quillon: backup --all: %s\n", EscapeControls(problem).c_str());
        return kExitFailed;
    }
    std::vector<std::string> found;
    const VisaLibraryReport library = FindInstruments(VisaLibraryName(), &found);
    if (const std::string problem = LibraryProblem(library); !problem.empty()) {
        std::fprintf(stderr, "quillon: %s\n", EscapeControls(problem).c_str());
        return kExitFailed;
    }
    if (found.empty()) {
        std::fprintf(stderr, "quillon: the VISA library lists no GPIB-VXI instrument; quillon "
                             "info tells more\n");
        return kExitFailed;
    }
    std::vector<ChildCommand> children;
    for (const std::string& resource : found) {
        const std::string file =
            (std::filesystem::path(folder) / BackupFileName(resource)).string();
        // Each child gets one resource and its own file. The words leave out --all, which would
        // make a child start the whole list again.
        std::vector<std::string> words = {"backup", "--resource", resource,
                                          file,     "--json",     "--progress-lines"};
        children.push_back({resource, std::move(words), {}});
    }
    return OnMany(c, "backup", folder, children);
}

} // namespace cli
