/*
 * Wraps the operating system calls the tests need, with one body for Windows and one for POSIX
 * behind the same signatures. Child starts the running program again with two pipes and one extra
 * environment variable; ReadFull and WriteFull then carry whole messages over the pipe ends.
 * Finish closes both ends before it waits, so a helper that reads its input to the end sees that
 * end and can exit. Failures come back as false, -1, an empty path or a Child that is not started,
 * not as exceptions of this code.
 */
#include "test_os.h"

#include "platform/sleeper.h"

#if defined(_WIN32)
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program that uses it.
extern char** environ;
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <type_traits>
#include <vector>

namespace testos {

#if defined(_WIN32)

void SetEnv(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

// An empty value removes the variable.
void UnsetEnv(const std::string& name) {
    _putenv_s(name.c_str(), "");
}

unsigned long ProcessId() {
    return GetCurrentProcessId();
}

// The flag asks for the module without taking a reference, so the question itself does not keep
// the library loaded.
bool LibraryResident(const std::string& fileName) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, fileName.c_str(),
                              &module) != 0;
}

#else

void SetEnv(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) {
    ::unsetenv(name.c_str());
}

unsigned long ProcessId() {
    return static_cast<unsigned long>(::getpid());
}

// RTLD_NOLOAD yields a handle only when the library is already resident. A handle obtained this
// way still counts as a reference, so dlclose has to give it back, or the library would stay
// loaded because of this check.
bool LibraryResident(const std::string& fileName) {
    void* handle = ::dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    ::dlclose(handle);
    return true;
}

#endif

// The deadline is taken on the steady clock, so setting the system's time does not stretch or
// shorten the wait. The cast keeps fractions down to the clock's tick: with a nanosecond clock,
// 1.5 becomes 1,500,000 ticks.
void SleepAtLeast(double milliseconds) {
    platform::SleepUntil(std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double, std::milli>(milliseconds)));
}

// The process id separates programs running at the same time and the atomic counter separates
// calls within one, from several threads too. With prefix "tessel-sim-" in process 4242, the first
// call tries tessel-sim-4242-1.
std::filesystem::path MakeScratchFolder(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    std::error_code code;
    const std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code) {
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path dir =
            base / (prefix + std::to_string(ProcessId()) + "-" + std::to_string(++counter));
        // create_directory returns false for a folder that already exists, such as one left by an
        // earlier process with the same id, so an old folder is not handed out as new. Errors
        // return false too; the limit of 100 attempts ends the loop when no folder can be made.
        if (std::filesystem::create_directory(dir, code)) {
            return dir;
        }
    }
    return {};
}

namespace {

#if defined(_WIN32)
int ReadSome(int fd, void* data, std::size_t size) {
    return _read(fd, data, static_cast<unsigned>(size));
}
int WriteSome(int fd, const void* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}
#else
ssize_t ReadSome(int fd, void* data, std::size_t size) {
    return ::read(fd, data, size);
}
ssize_t WriteSome(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
#endif

// One loop for both directions: the constness of Data selects a const or a mutable byte pointer. A
// size of 0 succeeds without a system call. After false, part of the data may already have moved,
// so the stream cannot be resumed at a known place.
template <typename Io, typename Data> bool Transfer(Io io, int fd, Data* data, std::size_t size) {
    auto* at = static_cast<std::conditional_t<std::is_const_v<Data>, const char, char>*>(data);
    while (size > 0) {
        const auto n = io(fd, at, size);
        // A signal arrived before any byte was moved; the same request is made again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the stream when reading, and a negative result other than the
        // interruption above is an error.
        if (n <= 0) {
            return false;
        }
        // A pipe may take or give less than was asked. Of 10 bytes with 4 moved, the next round
        // starts at the fifth and asks for 6.
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ReadFull(int fd, void* data, std::size_t size) {
    return Transfer(ReadSome, fd, data, size);
}

bool WriteFull(int fd, const void* data, std::size_t size) {
    return Transfer(WriteSome, fd, data, size);
}

#if defined(_WIN32)

void BinaryStandardStreams() {
    // In text mode the Windows runtime translates line ends and takes a Ctrl-Z byte in the input
    // for its end, which would alter binary messages.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
}

Child::Child(const std::string& variable, const std::filesystem::path& errors) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE toChild = nullptr;
    HANDLE fromChild = nullptr;
    HANDLE childOut = nullptr;
    if (!CreatePipe(&childIn, &toChild, &inherited, 0)) {
        return;
    }
    if (!CreatePipe(&fromChild, &childOut, &inherited, 0)) {
        CloseHandle(childIn);
        CloseHandle(toChild);
        return;
    }
    // Only the child's ends are inherited.
    SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
    // If the child inherited the parent's ends as well, it would hold the write end of its own
    // input open and would not see the end when Finish closes the parent's copy.
    SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
    HANDLE childErr =
        CreateFileW(errors.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = childErr;
    PROCESS_INFORMATION info{};
    // The null environment passed to CreateProcessW means a copy of this process's own, so the
    // variable is set here just for the launch and removed whether or not it succeeded.
    SetEnv(variable, "1");
    const BOOL created = CreateProcessW(program, nullptr, nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
    UnsetEnv(variable);
    // The parent gives up its copies of the child's ends. While it held the write end of the
    // child's output, a read from fromChild would not end after the child exits.
    CloseHandle(childIn);
    CloseHandle(childOut);
    if (childErr != INVALID_HANDLE_VALUE) {
        CloseHandle(childErr);
    }
    if (!created) {
        CloseHandle(toChild);
        CloseHandle(fromChild);
        return;
    }
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    // The descriptors take over the pipe handles, so closing a descriptor in Finish closes its
    // handle too.
    toChild_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(toChild), _O_BINARY);
    fromChild_ = _open_osfhandle(reinterpret_cast<std::intptr_t>(fromChild), _O_BINARY);
}

int Child::Finish() {
    if (toChild_ >= 0) {
        _close(toChild_);
        _close(fromChild_);
        toChild_ = fromChild_ = -1;
    }
    if (process_ == -1) {
        return -1;
    }
    const auto process = reinterpret_cast<HANDLE>(process_);
    // Cleared before the wait, so a second call, such as the destructor's after an explicit
    // Finish, returns -1 and does not touch the handle again.
    process_ = -1;
    DWORD code = 0;
    const bool exited = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return exited ? static_cast<int>(code) : -1;
}

#else

void BinaryStandardStreams() {}

Child::Child(const std::string& variable, const std::filesystem::path& errors) {
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC closes the original ends in the child at exec. The copies that dup2 makes at
    // descriptors 0 and 1 do not carry the flag, so they alone survive.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // All strings are stored before a pointer to one is taken: a growing vector moves its strings,
    // and pointers into short ones would dangle. Both vectors must outlive the posix_spawn call.
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        words.emplace_back(*entry);
    }
    words.push_back(variable + "=1");
    std::vector<char*> environment;
    for (std::string& word : words) {
        environment.push_back(word.data());
    }
    environment.push_back(nullptr);
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so zero is success and errno is not consulted.
    const int failed =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (failed != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return;
    }
    process_ = pid;
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
}

int Child::Finish() {
    if (toChild_ >= 0) {
        ::close(toChild_);
        ::close(fromChild_);
        toChild_ = fromChild_ = -1;
    }
    if (process_ == -1) {
        return -1;
    }
    const auto pid = static_cast<pid_t>(process_);
    process_ = -1;
    int status = 0;
    // A signal may interrupt the wait while the child still runs; other errors end it with -1.
    while (::waitpid(pid, &status, 0) != pid) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child that exits with 3 gives 3; one ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

Child::~Child() {
    Finish();
}

} // namespace testos
