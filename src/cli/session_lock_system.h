// What the session lock needs from the operating system: the shared folder, a lock file in it
// opened without following a link and locked without waiting, its one line read and rewritten.
// POSIX: openat, flock and pwrite; Windows: CreateFileW, LockFileEx and WriteFile.
#pragma once

#include <ctime>
#include <string>

namespace cli::lock_system {

// An open file or folder: a HANDLE on Windows, a file descriptor elsewhere.
#if defined(_WIN32)
using Handle = void*;
inline constexpr Handle kNone = nullptr;
inline constexpr char kSeparator = '\\';
#else
using Handle = int;
inline constexpr Handle kNone = -1;
inline constexpr char kSeparator = '/';
#endif

// A lock file holds one short line; anything longer is some other file.
inline constexpr long long kMaxLockFileSize = 64;

// The machine-wide folder of the lock files when QUILLON_LOCK_DIR does not name one.
std::string DefaultFolder();

// Opens the shared folder, created open to every user of the machine when it is missing;
// kNone with *problem set when it cannot be used (a link or a file in its place).
Handle OpenFolder(const std::string& path, std::string* problem);

enum class Taken { Locked, InUse, Failed };

// Opens the lock file name in folder (at path), creating it for every user, and locks it
// without waiting. *file is the open file unless Failed; *problem says why it failed.
Taken OpenAndLock(Handle folder, const std::string& path, const std::string& name, Handle* file,
                  std::string* problem);

// The file's text, at most kMaxLockFileSize bytes; empty when it cannot be read.
std::string ReadText(Handle file);
// Replaces the file's text (empty: empties it). Only for the messages: failures are ignored.
void Rewrite(Handle file, const std::string& text);
void Close(Handle file);

long ProcessId();
// The local time of seconds; false when it has none.
bool LocalTime(std::time_t seconds, std::tm* parts);

} // namespace cli::lock_system
