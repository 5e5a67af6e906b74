// Reading a small file whole and replacing a file so that a reader never sees half of it.
// POSIX: O_TMPFILE or a named temporary, fsync and renameat (file_io_posix.cpp); Windows: a
// named temporary, FlushFileBuffers and ReplaceFileW or MoveFileExW (file_io_win.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace cli {

// Files larger than this are refused: no backup comes near it.
inline constexpr std::size_t kMaxFileSize = 1 << 20;

// False, with *error naming the file and the cause, when it cannot be read, is too large or is
// not a regular file ("not a regular file (a FIFO)"). The type is checked before the file is
// opened and again on the open file, which is opened without waiting, so that a FIFO or a
// device never blocks the call.
bool ReadFile(const std::string& path, std::string* content, std::string* error);

// Replaces the file at path with content, so that path holds either its old content or all of
// the new one:
// - The destination must be a regular file or not exist. A folder, device, FIFO or socket is
//   refused, and so is a file this user may not write as cp would refuse it (checked with the
//   effective ids, so a read-only file is refused for its owner too). A file that nobody may
//   write (no write bit in its mode) is refused for root as well, although root's access
//   check would pass.
// - A symbolic link is followed: its target is replaced and the link stays. A link to nothing
//   is refused.
// - An existing file keeps its permission bits (set-id bits aside) and, where the system lets
//   this user, its owner and group; when the group cannot be kept, the group gets no more than
//   others had. ACLs and extended attributes are not carried over.
// - The new content is written to a file of its own in the destination's folder, flushed to
//   disk and renamed over the destination, so other hard links to the old file keep the old
//   content.
// - Where the file system allows, that file has no name until it is complete (O_TMPFILE);
//   elsewhere it is named .quillon-XXXXXX.tmp. Either way its name is short, so any name the
//   folder allows can be written, and it is removed on every failure. The writer holds flock
//   on it; every write removes the stale ones of writers that were killed in that folder, only
//   files of that name pattern that belong to this user and that no live writer holds.
// On failure path is untouched and *error says why.
// On Windows the same holds with the system's terms: a folder, device or pipe is refused, and
// so is a read-only file; a symbolic link's target is replaced; the temporary is always named,
// the old file's attributes (hidden, system, archive, ...) and security are kept
// (ReplaceFileW), a new file is moved into place with MOVEFILE_WRITE_THROUGH; stale
// temporaries are those nobody has open that were last written over a minute ago.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error);

// Whether a file can be created in folder, tried with a temporary file that is removed at
// once; false, with *error, when not.
bool CanCreateFileIn(const std::string& folder, std::string* error);

// Removes the named temporary file of a write under way, if there is one. Safe to call from a
// signal handler (it only calls unlinkat; DeleteFileW on Windows) and at exit; a process that
// ends without it leaves the file for the next write into that folder to remove.
void RemovePendingTemporary();

} // namespace cli
