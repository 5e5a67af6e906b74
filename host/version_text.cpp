/*
 * Builds the version text; the module's file is read whole as bytes and searched for a marker, and
 * what follows it up to a zero byte is the version.
 */
#include "version_text.h"

#include "library_choice.h"

#include <fstream>
#include <iterator>

#ifndef TESSEL_VERSION
#error "TESSEL_VERSION must give quillon's version"
#endif

namespace {

constexpr std::string_view kMarker = "TESSEL-MODULE-VERSION ";

} // namespace

std::string ModuleVersion(const std::string& modulePath) {
    std::ifstream file(modulePath, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A file that cannot be opened gives no bytes, so it ends here like one without the marker.
    const std::size_t at = bytes.find(kMarker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + kMarker.size();
    const std::size_t end = bytes.find('\0', start);
    // 32 characters still pass and 33 do not; a marker with no zero byte after it counts as no
    // version.
    if (end == std::string::npos || end - start > 32) {
        return {};
    }
    return bytes.substr(start, end - start);
}

std::string VersionText(const std::string& modulePath) {
    const std::string module = ModuleVersion(modulePath);
    return std::string("quillon ") + TESSEL_VERSION + "\n" + "module " +
           (module.empty() ? std::string("(no version found)") : module) + " (" + modulePath +
           ")\n" + "VISA library " + library_choice::Describe(library_choice::Libraries().front()) +
           "\n";
}
