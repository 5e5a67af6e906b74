// Reading a small file whole and replacing a file so that a reader never sees half of it.
#pragma once

#include <cstddef>
#include <string>

// Files larger than this are refused: no backup comes near it.
inline constexpr std::size_t kCfgMaxFileSize = 1 << 20;

// False, with *error naming the file and the cause, when it cannot be read or is too large.
bool CfgReadFile(const std::string& path, std::string* content, std::string* error);

// Writes content to a new file in path's folder, flushes it to disk and renames it over path,
// so that path holds either its old content or all of the new one. On failure the temporary
// file is removed, path is untouched and *error says why.
bool CfgWriteFileAtomically(const std::string& path, const std::string& content,
                            std::string* error);
