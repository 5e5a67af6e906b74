// What the image store needs from the operating system: a temporary file marked as in use while
// its writer has it open, the state folder's lock, reading an image file and replacing one file
// by another in one step. POSIX: flock, fsync and rename; Windows: LockFileEx, FlushFileBuffers
// and MoveFileEx.
#pragma once

#include "config/cfg_image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace sim::store_file {

// An open file or folder: a HANDLE on Windows, a file descriptor elsewhere.
#if defined(_WIN32)
using Native = void*;
inline constexpr Native kNone = nullptr;
#else
using Native = int;
inline constexpr Native kNone = -1;
#endif

// The steps a temporary file takes to the disk. A watch, set by a test, is called before every
// step of every temporary file in the process; a step it answers false for fails as an I/O
// error of the system would. There is none unless one is set.
enum class FileStep { Write, Flush, Rename };
using StepWatch = std::function<bool(FileStep step)>;

namespace detail {
inline StepWatch& Watch() {
    static StepWatch watch;
    return watch;
}
} // namespace detail

inline void SetStepWatch(StepWatch watch) {
    detail::Watch() = std::move(watch);
}
// False when the watch refuses step.
inline bool StepAllowed(FileStep step) {
    const StepWatch& watch = detail::Watch();
    return !watch || watch(step);
}

// A new file beside an image, open for writing and held in use until it is closed or committed.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates "<image>.<unique>.tmp"; false with the reason in error.
    bool Create(const std::filesystem::path& image, std::string* error);
    bool open() const;
    const std::filesystem::path& path() const { return path_; }

    bool Write(const std::uint8_t* data, std::size_t size);
    // Flushes what was written to the disk.
    bool Flush();
    // True when path() still names this file.
    bool StillNamed() const;
    // Replaces target by this file in one step and makes the replacement durable; the file is
    // closed afterwards. On failure the file is removed and error says why.
    bool CommitTo(const std::filesystem::path& target, std::string* error);
    // Removes the file, if path() still names it, and closes it.
    void Remove();

private:
    Native file_ = kNone;
    std::filesystem::path path_;
};

// The state folder's lock, held while temporary files are cleaned up and an image is read or
// committed, so that no process removes or replaces a file that another one is using.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const;
    // Makes a rename in the folder durable.
    void Sync() const;

private:
    Native file_ = kNone;
};

// Removes the temporary file at path when no writer has it in use.
void RemoveIfAbandoned(const std::filesystem::path& path);

enum class ReadResult { Read, Missing, Folder, Failed };
// Reads at most image.size() + 1 bytes of file into image (the extra byte only counted) and
// sets got to the number read. Failed: error holds the reason, as "<what>: <why>".
ReadResult ReadImageFile(const std::filesystem::path& file, CfgImage* image, std::size_t* got,
                         std::string* error);

// "<what>: <the system's reason for the last failed call>".
std::string LastErrorText(const std::string& what);

// Ends the process at once, as a power loss would.
[[noreturn]] void CutPower();

} // namespace sim::store_file
