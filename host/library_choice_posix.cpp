// How a chosen library is bound on POSIX. The module binds VISA by its built-in file name
// (libvisa.so) and reads no file or environment variable, so quillon makes that name resolve to the
// chosen file: a folder of the user's own (under $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME or
// ~/.cache), named after the choice, holds a symbolic link under each built-in name to its chosen
// file; quillon puts that folder first on LD_LIBRARY_PATH and runs itself again, since the loader
// reads the variable only when a process starts. Every dlopen by the built-in name, the
// module's, the window's, the command line's, then finds the link, and every child quillon
// starts (a rack's sessions, the window's operations) inherits the same path and the choice
// (QUILLON_LIBRARY_BINDING), so it is bound as its parent was without reading the files again.
// The folder depends only on the choice, so it is made once and shared by every run with the
// same choice, and nothing is left to remove when a process ends, however it ends.
#include "library_choice.h"

#include "library_choice_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library_choice {

namespace {

constexpr const char* kBindingVariable = "QUILLON_LIBRARY_BINDING";
constexpr const char* kSystemFile = "/etc/tessel/libraries.conf";

// The user's configuration file ($XDG_CONFIG_HOME, else ~/.config); empty without either.
std::string UserFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/tessel/libraries.conf";
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? std::string(home) + "/.config/tessel/libraries.conf"
                                             : std::string();
}

// Reads a configuration file that requiredOwner owns and nobody else may write, nor its
// folder (an empty text when there is none); false with the reason otherwise. The file is
// checked through the descriptor it is read from, so that it cannot be swapped in between.
bool ReadOwnedFile(const std::string& file, uid_t requiredOwner, std::string* text,
                   std::string* problem) {
    text->clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return true;
        }
        *problem = "cannot read the configuration file " + file + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    std::string why;
    if (::fstat(fd, &status) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        why = "it is not a regular file";
    } else {
        why = OwnershipProblem(status.st_uid, status.st_mode, requiredOwner);
    }
    struct stat folder {};
    const std::string parent = std::filesystem::path(file).parent_path().string();
    if (why.empty() && ::stat(parent.c_str(), &folder) == 0) {
        // The folder may be root's as well as the owner's: /etc is.
        why =
            OwnershipProblem(folder.st_uid, folder.st_mode, folder.st_uid == 0 ? 0 : requiredOwner);
        why = why.empty() ? why : "its folder " + parent + ": " + why;
    }
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while (why.empty() && (n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        text->append(buffer.data(), static_cast<std::size_t>(n));
        if (text->size() > 65536) {
            why = "it is longer than 64 KiB";
        }
    }
    if (why.empty() && n < 0) {
        why = std::strerror(errno);
    }
    ::close(fd);
    if (!why.empty()) {
        *problem = "the configuration file " + file + " is not used: " + why;
        return false;
    }
    return true;
}

} // namespace

// The user's ($XDG_CONFIG_HOME, else ~/.config), which only the user may write, and the
// system's (/etc/tessel), which only root may.
std::vector<system::ConfigFile> system::ConfigFiles() {
    return {{UserFile(), true}, {kSystemFile, false}};
}

bool system::ReadTrustedFile(const ConfigFile& file, std::string* text, std::string* problem) {
    return ReadOwnedFile(file.path, file.users ? ::getuid() : 0, text, problem);
}

// A name without a slash is looked for on the library search path, as the loader looks.
bool system::Resolve(const Library& library, const std::string& value, const std::string& source,
                     std::string* path, std::string* problem) {
    const std::string intro =
        std::string("cannot use the ") + library.what + " " + value + " (from " + source + "): ";
    if (HasControl(value)) {
        *problem = intro + "its name holds a control character";
        return false;
    }
    if (source != std::string("--") + library.key && value.find('/') != std::string::npos &&
        value[0] != '/') {
        *problem = intro + "a configuration file names a library by an absolute path or a "
                           "file name alone";
        return false;
    }
    void* handle = ::dlopen(value.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        *problem = intro + (reason != nullptr ? reason : "the loader refused it");
        return false;
    }
    // Left loaded: quillon is run again at once.
    const link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] == '\0') {
        *problem = intro + "the loader does not say which file it loaded";
        return false;
    }
    std::error_code error;
    *path = std::filesystem::absolute(map->l_name, error).lexically_normal().string();
    if (error || HasControl(*path)) {
        *problem = intro + "its path cannot be made absolute";
        return false;
    }
    return true;
}

namespace {

// Whether folder is a real folder of this user's that nobody else may write.
bool IsOwnFolder(const std::string& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The user's folder that holds the links' folders: $XDG_RUNTIME_DIR/quillon/libraries, else
// $XDG_CACHE_HOME (~/.cache)/tessel/quillon-libraries; made, with nobody else let in.
bool LinksRoot(std::string* root, std::string* problem) {
    std::string base;
    std::vector<std::string> below;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (runtime != nullptr && runtime[0] == '/' && IsOwnFolder(runtime)) {
        base = runtime;
        below = {"quillon", "libraries"};
    } else if (cache != nullptr && cache[0] == '/') {
        base = cache;
        below = {"tessel", "quillon-libraries"};
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.cache";
        below = {"tessel", "quillon-libraries"};
    } else {
        *problem = "there is no folder of the user's own for the library links (XDG_RUNTIME_DIR, "
                   "XDG_CACHE_HOME and HOME are unset)";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(base, error);
    std::string folder = base;
    for (const std::string& name : below) {
        folder += "/" + name;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            *problem = "cannot make the folder " + folder + ": " + std::strerror(errno);
            return false;
        }
        if (!IsOwnFolder(folder)) {
            *problem = "the folder " + folder + " is not the user's own or others may write it";
            return false;
        }
    }
    *root = folder;
    return true;
}

// FNV-1a, 64 bits: the links' folder named after the choice.
std::string ChoiceName(const std::vector<Chosen>& chosen) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        const std::string part =
            std::string(Libraries()[n].builtInName) + '\n' + chosen[n].path + '\n';
        for (const char c : part) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        }
    }
    std::array<char, 17> name{};
    std::snprintf(name.data(), name.size(), "%016" PRIx64, hash);
    return name.data();
}

// The folder of links for the choice, made if it is not there yet; a link that points
// elsewhere is replaced in one step (a new link renamed over it).
bool MakeLinks(const std::vector<Chosen>& chosen, std::string* folder, std::string* problem) {
    std::string root;
    if (!LinksRoot(&root, problem)) {
        return false;
    }
    *folder = root + "/" + ChoiceName(chosen);
    if ((::mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) || !IsOwnFolder(*folder)) {
        *problem = "cannot make the folder " + *folder + " of the user's own";
        return false;
    }
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        if (chosen[n].path.empty()) {
            continue;
        }
        const std::string link = *folder + "/" + Libraries()[n].builtInName;
        std::error_code error;
        if (std::filesystem::read_symlink(link, error).string() == chosen[n].path) {
            continue;
        }
        const std::string fresh = link + ".new-" + std::to_string(::getpid());
        ::unlink(fresh.c_str());
        if (::symlink(chosen[n].path.c_str(), fresh.c_str()) != 0 ||
            ::rename(fresh.c_str(), link.c_str()) != 0) {
            *problem = "cannot make the link " + link + ": " + std::strerror(errno);
            ::unlink(fresh.c_str());
            return false;
        }
    }
    return true;
}

// The binding as the environment carries it: the folder, then each library's path, source and
// value, one a line.
std::string BindingText(const std::string& folder, const std::vector<Chosen>& chosen) {
    std::string text = folder + "\n";
    for (const Chosen& entry : chosen) {
        std::string source = entry.source;
        std::replace(source.begin(), source.end(), '\n', '?');
        text += entry.path + "\n" + source + "\n" + entry.value + "\n";
    }
    return text;
}

} // namespace

// Its folder is first on the library path.
bool system::Inherited(const std::vector<std::string>& options, std::vector<Chosen>* chosen) {
    const char* binding = std::getenv(kBindingVariable);
    const char* path = std::getenv("LD_LIBRARY_PATH");
    if (binding == nullptr || path == nullptr) {
        return false;
    }
    std::vector<std::string> lines;
    std::string_view rest = binding;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::string_view first =
        std::string_view(path).substr(0, std::string_view(path).find(':'));
    if (lines.size() != 1 + 3 * Libraries().size() || lines[0].empty() || first != lines[0]) {
        return false;
    }
    chosen->assign(Libraries().size(), {});
    for (std::size_t n = 0; n < Libraries().size(); ++n) {
        (*chosen)[n] = {lines[1 + 3 * n], lines[2 + 3 * n], lines[3 + 3 * n]};
        // An option given here that the inherited binding does not hold is a new choice.
        if (!options[n].empty() && options[n] != (*chosen)[n].value) {
            return false;
        }
    }
    return true;
}

namespace {

// LD_LIBRARY_PATH without a stale links folder of an earlier binding at its front.
std::string LibraryPathWithout(const char* folder) {
    const char* path = std::getenv("LD_LIBRARY_PATH");
    std::string_view rest = path != nullptr ? path : "";
    if (folder != nullptr && rest.substr(0, rest.find(':')) == folder) {
        rest = rest.find(':') == std::string_view::npos ? std::string_view()
                                                        : rest.substr(rest.find(':') + 1);
    }
    return std::string(rest);
}

} // namespace

std::string OwnershipProblem(uid_t owner, mode_t mode, uid_t requiredOwner) {
    if (owner != requiredOwner) {
        return "it belongs to user " + std::to_string(owner) + ", not to " +
               (requiredOwner == 0 ? std::string("root") : "user " + std::to_string(requiredOwner));
    }
    if ((mode & (S_IWGRP | S_IWOTH)) != 0) {
        return std::string("its group or others may write it (chmod go-w)");
    }
    return {};
}

namespace system {

std::optional<int> Apply(char** argv, const std::vector<Chosen>& chosen, bool any) {
    std::string problem;
    const char* stale = std::getenv(kBindingVariable);
    const std::string staleFolder =
        stale != nullptr ? std::string(stale).substr(0, std::string(stale).find('\n'))
                         : std::string();
    const std::string rest = LibraryPathWithout(stale != nullptr ? staleFolder.c_str() : nullptr);
    if (!any) {
        if (stale != nullptr) {
            ::unsetenv(kBindingVariable);
            ::setenv("LD_LIBRARY_PATH", rest.c_str(), 1);
        }
        return std::nullopt;
    }

    std::string folder;
    if (!MakeLinks(chosen, &folder, &problem)) {
        return Refuse(problem);
    }
    // Run again once only: a loader that drops LD_LIBRARY_PATH (a privileged program) would
    // otherwise have quillon run itself for ever.
    const std::string binding = BindingText(folder, chosen);
    if (stale != nullptr && binding == stale) {
        return Refuse("the loader did not keep LD_LIBRARY_PATH for the chosen library; a "
                      "privileged quillon cannot bind another library");
    }
    const std::string path = rest.empty() ? folder : folder + ":" + rest;
    ::setenv("LD_LIBRARY_PATH", path.c_str(), 1);
    ::setenv(kBindingVariable, binding.c_str(), 1);
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv);
    return Refuse(std::string("cannot run quillon again with the chosen library: ") +
                  std::strerror(errno));
}

} // namespace system

} // namespace library_choice
