#include "store_file.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace sim::store_file {
namespace {

HANDLE AsHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// Marks the file open at handle (opened with DELETE access) for removal when it is closed.
bool MarkForRemoval(HANDLE handle) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &info, sizeof info) != 0;
}

// The name of the folder's lock file; it is never removed, so every process locks the same file.
constexpr const wchar_t kLockName[] = L".lock";

} // namespace

// The file is open without FILE_SHARE_DELETE: while this handle lives, no clean-up can remove
// it, and no other process can take its name.
bool TempFile::Create(const std::filesystem::path& image, std::string* error) {
    Remove();
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring name = image.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(++counter) + L".tmp";
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file_ = handle;
            path_ = name;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    *error = LastErrorText("cannot create a temporary file beside " + image.string());
    return false;
}

bool TempFile::open() const {
    return file_ != nullptr;
}

bool TempFile::Write(const std::uint8_t* data, std::size_t size) {
    if (!StepAllowed(FileStep::Write)) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
        if (WriteFile(AsHandle(file_), data, chunk, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool TempFile::Flush() {
    if (!StepAllowed(FileStep::Flush)) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return FlushFileBuffers(AsHandle(file_)) != 0;
}

// Nothing can remove or rename the file while this handle denies sharing its deletion.
bool TempFile::StillNamed() const {
    return file_ != nullptr;
}

// MoveFileEx needs the file without a handle that denies deletion. Every removal happens under
// the folder's lock, which the caller holds, so the file cannot go between the two steps.
bool TempFile::CommitTo(const std::filesystem::path& target, std::string* error) {
    CloseHandle(AsHandle(file_));
    file_ = nullptr;
    bool moved = false;
    if (StepAllowed(FileStep::Rename)) {
        moved = MoveFileExW(path_.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    } else {
        SetLastError(ERROR_WRITE_FAULT);
    }
    if (!moved) {
        *error = LastErrorText("cannot rename " + path_.string() + " to " + target.string());
        DeleteFileW(path_.c_str());
    }
    path_.clear();
    return moved;
}

void TempFile::Remove() {
    if (file_ == nullptr) {
        return;
    }
    MarkForRemoval(AsHandle(file_));
    CloseHandle(AsHandle(file_));
    file_ = nullptr;
    path_.clear();
}

FolderLock::FolderLock(const std::filesystem::path& folder) {
    const std::wstring name = (folder / kLockName).wstring();
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    OVERLAPPED whole{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        CloseHandle(handle);
        return;
    }
    file_ = handle;
}

FolderLock::~FolderLock() {
    if (file_ != nullptr) {
        OVERLAPPED whole{};
        UnlockFileEx(AsHandle(file_), 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(AsHandle(file_));
    }
}

bool FolderLock::held() const {
    return file_ != nullptr;
}

// MOVEFILE_WRITE_THROUGH has made the rename durable already.
void FolderLock::Sync() const {}

// A writer's handle denies deletion to everyone else, and goes with the writer's process, so a
// file that can be opened for deletion was left by a store that never finished.
void RemoveIfAbandoned(const std::filesystem::path& path) {
    HANDLE handle =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    MarkForRemoval(handle);
    CloseHandle(handle);
}

ReadResult ReadImageFile(const std::filesystem::path& file, CfgImage* image, std::size_t* got,
                         std::string* error) {
    *got = 0;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return ReadResult::Missing;
        }
        *error = LastErrorText("cannot read " + file.string());
        return ReadResult::Failed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ReadResult::Folder;
    }
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastErrorText("cannot read " + file.string());
        return ReadResult::Failed;
    }
    bool failed = false;
    while (*got <= image->size()) {
        std::uint8_t extra = 0;
        std::uint8_t* place = *got < image->size() ? image->data() + *got : &extra;
        const DWORD want = *got < image->size() ? static_cast<DWORD>(image->size() - *got) : 1;
        DWORD n = 0;
        if (ReadFile(handle, place, want, &n, nullptr) == 0) {
            failed = true;
            *error = LastErrorText("cannot read " + file.string());
            break;
        }
        if (n == 0) {
            break;
        }
        *got += n;
    }
    CloseHandle(handle);
    return failed ? ReadResult::Failed : ReadResult::Read;
}

std::string LastErrorText(const std::string& what) {
    const DWORD code = GetLastError();
    return what + ": " + std::system_category().message(static_cast<int>(code));
}

// The exit status SIGKILL gives on POSIX shells.
void CutPower() {
    TerminateProcess(GetCurrentProcess(), 137);
    std::_Exit(137);
}

} // namespace sim::store_file
