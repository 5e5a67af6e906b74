#include "cli/file_io.h"

#include "platform/windows_text.h"

#include <atomic>
#include <random>
#include <string_view>

#include <windows.h>

namespace cli {
namespace {

constexpr std::wstring_view kTemporaryPrefix = L".quillon-";
constexpr std::wstring_view kTemporarySuffix = L".tmp";
constexpr std::size_t kTemporaryRandom = 6;
constexpr std::wstring_view kNameLetters =
    L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameTries = 100;
// A temporary nobody has open that was last written longer ago than this is a killed writer's.
constexpr ULONGLONG kStaleAfter100ns = 60ULL * 10'000'000ULL;
// Attributes a replaced file keeps; the rest describe the file's storage, not the user's wish.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The named temporary of the write under way, for RemovePendingTemporary (which may run on the
// console's interrupt thread): its full path, set while g_pendingSet is true.
std::atomic<bool> g_pendingSet{false};
wchar_t g_pendingPath[MAX_PATH * 4];

std::string Cause(const std::string& what, const std::string& path, DWORD error) {
    return what + " " + path + ": " + platform::ErrorText(error);
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (valid()) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// The kind of an open file that is not a regular one, as messages name it; nullptr for a
// regular file.
const char* KindOf(HANDLE file, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "a folder";
    }
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        return nullptr;
    case FILE_TYPE_CHAR:
        return "a character device";
    case FILE_TYPE_PIPE:
        return "a pipe";
    default:
        return "of an unknown kind";
    }
}

std::string NotRegular(const std::string& what, const std::string& path, const char* kind) {
    return what + " " + path + ": not a regular file (" + kind + ")";
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::wstring FolderOf(const std::wstring& file) {
    const std::size_t slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L".";
    }
    // "C:\x" is in "C:\", "\x" in "\".
    return slash == 0 || (slash == 2 && file[1] == L':') ? file.substr(0, slash + 1)
                                                         : file.substr(0, slash);
}

std::wstring Joined(const std::wstring& folder, std::wstring_view name) {
    return IsSeparator(folder.back()) ? folder + std::wstring(name)
                                      : folder + L"\\" + std::wstring(name);
}

bool IsTemporaryName(std::wstring_view name) {
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
        return false;
    }
    return name.substr(kTemporaryPrefix.size(), kTemporaryRandom).find_first_not_of(kNameLetters) ==
           std::wstring_view::npos;
}

std::wstring NewTemporaryName() {
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kNameLetters.size() - 1);
    std::wstring name(kTemporaryPrefix);
    for (std::size_t i = 0; i < kTemporaryRandom; ++i) {
        name += kNameLetters[pick(generator)];
    }
    name += kTemporarySuffix;
    return name;
}

ULONGLONG Ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes the temporaries of killed writers in folder: files of our name pattern that nobody
// has open (opened here without sharing) and that were last written over a minute ago. A
// writer holds its temporary open until it is complete, then renames it at once.
void RemoveStaleTemporaries(const std::wstring& folder) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(Joined(folder, L".quillon-*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    do {
        if (!IsTemporaryName(entry.cFileName) ||
            (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            Ticks(now) - Ticks(entry.ftLastWriteTime) < kStaleAfter100ns) {
            continue;
        }
        const Handle file(CreateFileW(Joined(folder, entry.cFileName).c_str(), DELETE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FILE_DISPOSITION_INFO remove{TRUE};
        if (file.valid()) {
            SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
        }
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
}

void SetPending(const std::wstring& path) {
    g_pendingSet = false;
    if (path.size() < sizeof g_pendingPath / sizeof g_pendingPath[0]) {
        path.copy(g_pendingPath, path.size());
        g_pendingPath[path.size()] = L'\0';
        g_pendingSet = true;
    }
}

void ClearPending() {
    g_pendingSet = false;
}

// A new file of a fresh temporary name in folder, open for writing and shared with nobody but
// RemovePendingTemporary, whose DeleteFileW removes it once it is closed.
bool CreateTemporary(const std::wstring& folder, Handle* file, std::wstring* path) {
    for (int i = 0; i < kNameTries; ++i) {
        *path = Joined(folder, NewTemporaryName());
        file->Reset(CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file->valid()) {
            SetPending(*path);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

bool WriteAll(HANDLE file, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        DWORD n = 0;
        const auto chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
        if (WriteFile(file, content.data() + done, chunk, &n, nullptr) == 0 || n == 0) {
            return false;
        }
        done += n;
    }
    return true;
}

// Where a write to path goes: the file itself or, for a symbolic link, its target; with the
// existing file's attributes when there is one.
struct Destination {
    std::wstring file;
    bool exists = false;
    DWORD attributes = 0;
};

// The final path of an open file, without the "\\?\" the system puts before it.
std::wstring FinalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), MAX_PATH, FILE_NAME_NORMALIZED);
    if (length >= MAX_PATH) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, path.data(), length + 1, FILE_NAME_NORMALIZED);
    }
    path.resize(length);
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return L"\\" + path.substr(7);
    }
    return path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
}

// The absolute form of path, which the system's replacing and moving want; path itself when it
// has none.
std::wstring FullPath(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || written == 0 || written >= length) {
        return path;
    }
    full.resize(written);
    return full;
}

bool FindDestination(const std::string& path, Destination* out, std::string* error) {
    const std::wstring wide = platform::Wide(path);
    if (wide.empty() || IsSeparator(wide.back()) || wide.back() == L':') {
        *error = "cannot write " + path + ": it names a folder, not a file";
        return false;
    }
    out->file = FullPath(wide);
    const DWORD named = GetFileAttributesW(wide.c_str());
    if (named == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        *error = Cause("cannot write", path, code);
        return false;
    }
    // Opened following a link, so that its target is what is looked at and replaced.
    const Handle file(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD code = GetLastError();
        const bool dangling = (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                              (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND);
        *error = dangling ? "cannot write " + path + ": a symbolic link to nothing"
                          : Cause("cannot write", path, code);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD attributes =
        GetFileInformationByHandle(file.get(), &info) != 0 ? info.dwFileAttributes : named;
    if (const char* kind = KindOf(file.get(), attributes)) {
        *error = NotRegular("cannot replace", path, kind);
        return false;
    }
    // The file the name leads to, through symbolic links and junctions (Wine shows a POSIX
    // symbolic link by its target's attributes alone, but resolves it here too).
    if (std::wstring target = FinalPath(file.get()); !target.empty()) {
        out->file = std::move(target);
    }
    out->exists = true;
    out->attributes = attributes;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        *error = "cannot replace " + path + ": the file is read-only";
        return false;
    }
    // Opened for writing and closed at once, nothing written: as cp would, a file this user
    // may not write is refused before anything is made.
    const Handle writable(CreateFileW(out->file.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!writable.valid()) {
        *error = Cause("cannot replace", path, GetLastError());
        return false;
    }
    return true;
}

// Puts the complete temporary in the destination's place: over an existing file with
// ReplaceFileW, which keeps its security and attributes, else with a write-through move.
bool Commit(const std::wstring& temporary, const Destination& destination) {
    if (!destination.exists) {
        return MoveFileExW(temporary.c_str(), destination.file.c_str(), MOVEFILE_WRITE_THROUGH) !=
               0;
    }
    if (ReplaceFileW(destination.file.c_str(), temporary.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) == 0) {
        return false;
    }
    // Not every implementation carries the attributes over; the replacement has its own.
    const DWORD now = GetFileAttributesW(destination.file.c_str());
    if (now != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(destination.file.c_str(),
                           (now & ~kKeptAttributes) | (destination.attributes & kKeptAttributes));
    }
    // The rename itself reaches the disk with the file's own metadata.
    const Handle replaced(CreateFileW(destination.file.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (replaced.valid()) {
        FlushFileBuffers(replaced.get());
    }
    return true;
}

} // namespace

bool ReadFile(const std::string& path, std::string* content, std::string* error) {
    const std::wstring wide = platform::Wide(path);
    // The kind first, so that nothing is opened that could block or act on being opened.
    const DWORD named = GetFileAttributesW(wide.c_str());
    if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        *error = NotRegular("cannot read", path, "a folder");
        return false;
    }
    const Handle file(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        *error = Cause("cannot open", path, GetLastError());
        return false;
    }
    if (const char* kind = KindOf(file.get(), 0)) {
        *error = NotRegular("cannot read", path, kind);
        return false;
    }
    const std::string tooLarge = "cannot read " + path + ": larger than " +
                                 std::to_string(kMaxFileSize) + " bytes, no backup is that large";
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) == 0) {
        *error = Cause("cannot read", path, GetLastError());
        return false;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > kMaxFileSize) {
        *error = tooLarge;
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) == 0) {
            *error = Cause("cannot read", path, GetLastError());
            return false;
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read.
        if (text.size() + n > kMaxFileSize) {
            *error = tooLarge;
            return false;
        }
        text.append(buffer, n);
    }
    *content = std::move(text);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error) {
    Destination destination;
    if (!FindDestination(path, &destination, error)) {
        return false;
    }
    const std::wstring folder = FolderOf(destination.file);
    RemoveStaleTemporaries(folder);

    Handle file;
    std::wstring temporary;
    if (!CreateTemporary(folder, &file, &temporary)) {
        *error = Cause("cannot create a file in", platform::Narrow(folder), GetLastError());
        return false;
    }
    const auto fail = [&](const std::string& what, const std::string& name) {
        *error = Cause(what, name, GetLastError());
        file.Reset();
        DeleteFileW(temporary.c_str());
        ClearPending();
        return false;
    };
    if (!WriteAll(file.get(), content) || FlushFileBuffers(file.get()) == 0) {
        return fail("cannot write", platform::Narrow(temporary));
    }
    file.Reset();
    if (!Commit(temporary, destination)) {
        return fail("cannot replace", path);
    }
    ClearPending();
    return true;
}

bool CanCreateFileIn(const std::string& folder, std::string* error) {
    const std::wstring wide = platform::Wide(folder);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        *error = attributes == INVALID_FILE_ATTRIBUTES
                     ? Cause("cannot open the folder", folder, GetLastError())
                     : "cannot open the folder " + folder + ": not a folder";
        return false;
    }
    Handle file;
    std::wstring temporary;
    if (!CreateTemporary(wide, &file, &temporary)) {
        *error = Cause("cannot create files in", folder, GetLastError());
        return false;
    }
    file.Reset();
    DeleteFileW(temporary.c_str());
    ClearPending();
    return true;
}

void RemovePendingTemporary() {
    if (g_pendingSet.exchange(false)) {
        DeleteFileW(g_pendingPath);
    }
}

} // namespace cli
