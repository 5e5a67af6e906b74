#include "cli/session_lock_system.h"

#include "platform/windows_text.h"

#include <windows.h>

#include <sddl.h>

namespace cli::lock_system {
namespace {

// Locked: one byte far beyond the line the file holds. Windows' locks are mandatory, so a lock
// on the line itself would keep a refused session from reading who holds the controller.
constexpr DWORD kLockedByteHigh = 1; // at 4 GiB

// The folder and the files created in it: every user of the machine may read and write (and
// so lock) every lock file, whoever made it first; only administrators and the system may
// remove them.
constexpr const wchar_t* kSharedFolderAccess =
    L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1201bf;;;WD)";

std::wstring WidePath(const std::string& path) {
    return platform::Wide(path);
}

// Why the file is no lock file of ours; empty when it may be one.
std::string NotALockFile(const BY_HANDLE_FILE_INFORMATION& info) {
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return "is not a regular file";
    }
    if (info.nNumberOfLinks != 1) {
        return "has " + std::to_string(info.nNumberOfLinks) + " links (a lock file has one)";
    }
    const long long size = (static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > kMaxLockFileSize) {
        return "holds " + std::to_string(size) + " bytes (a lock file holds one short line)";
    }
    return {};
}

bool CreateSharedFolder(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kSharedFolderAccess, SDDL_REVISION_1,
                                                             &descriptor, nullptr) != 0) {
        attributes.lpSecurityDescriptor = descriptor;
    }
    const bool created = CreateDirectoryW(path.c_str(), &attributes) != 0;
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return created;
}

// Opened without following a link in its place; INVALID_HANDLE_VALUE when it cannot be.
HANDLE OpenLockFile(const std::wstring& path) {
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr,
                              OPEN_ALWAYS, kFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // Another user's lock file that we may not write still locks.
        file = CreateFileW(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, kFlags,
                           nullptr);
    }
    return file;
}

} // namespace

std::string DefaultFolder() {
    const std::string common = platform::EnvironmentText("ProgramData");
    const std::string base = !common.empty() ? common : "C:\\ProgramData";
    return base + "\\quillon\\locks";
}

Handle OpenFolder(const std::string& path, std::string* problem) {
    const std::wstring wide = WidePath(path);
    // The folders above it as any folder the user makes.
    for (std::size_t slash = wide.find_first_of(L"\\/", 3); slash != std::wstring::npos;
         slash = wide.find_first_of(L"\\/", slash + 1)) {
        CreateDirectoryW(wide.substr(0, slash).c_str(), nullptr);
    }
    if (!CreateSharedFolder(wide) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *problem = "cannot create the lock folder " + path + ": " + platform::LastErrorText();
        return kNone;
    }
    HANDLE folder = CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        *problem = "the lock folder " + path + ": " + platform::LastErrorText();
        return kNone;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(folder, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(folder);
        *problem = "the lock folder " + path + " is not a folder (a link or a file)";
        return kNone;
    }
    return folder;
}

Taken OpenAndLock(Handle /*folder*/, const std::string& path, const std::string& /*name*/,
                  Handle* file, std::string* problem) {
    const std::wstring wide = WidePath(path);
    HANDLE opened = OpenLockFile(wide);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        *problem =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? "the lock file " + path + " is not a regular file"
                : "cannot open the lock file " + path + ": " + platform::ErrorText(error);
        return Taken::Failed;
    }
    *file = opened;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        *problem = "the lock file " + path + " is not a regular file";
        return Taken::Failed;
    }
    if (GetFileInformationByHandle(opened, &info) == 0) {
        *problem = "cannot examine the lock file " + path + ": " + platform::LastErrorText();
        return Taken::Failed;
    }
    if (const std::string why = NotALockFile(info); !why.empty()) {
        *problem = "the lock file " + path + " " + why;
        return Taken::Failed;
    }
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    if (LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) ==
        0) {
        if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
            return Taken::InUse;
        }
        *problem = "cannot lock " + path + ": " + platform::LastErrorText();
        return Taken::Failed;
    }
    return Taken::Locked;
}

std::string ReadText(Handle file) {
    char text[kMaxLockFileSize] = {};
    OVERLAPPED at{};
    DWORD n = 0;
    if (ReadFile(file, text, sizeof text, &n, &at) == 0) {
        return {};
    }
    return std::string(text, n);
}

void Rewrite(Handle file, const std::string& text) {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0 ||
        text.empty()) {
        return;
    }
    OVERLAPPED at{};
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, &at);
}

void Close(Handle file) {
    CloseHandle(file);
}

long ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

bool LocalTime(std::time_t seconds, std::tm* parts) {
    return localtime_s(parts, &seconds) == 0;
}

} // namespace cli::lock_system
