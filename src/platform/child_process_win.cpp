#include "platform/child_process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <thread>

namespace platform {

struct ChildProcess::State {
    EndRequest endRequest;
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE out = nullptr;
    HANDLE err = nullptr;
    DWORD pid = 0;
    bool killed = false;
    std::optional<ProcessEnd> end;
    std::string error;
};

namespace {

// The exit code Kill() gives the child's processes, and how it is told from one of its own.
constexpr UINT kKilledExitCode = 128 + kSignalKill;

// Exceptions a process may die of, as the signal a POSIX process would have died of.
struct ExceptionSignal {
    DWORD code;
    int signal;
};
constexpr ExceptionSignal kExceptionSignals[] = {
    {0xC0000005, 11},               // access violation: SIGSEGV
    {0xC00000FD, 11},               // stack overflow
    {0xC0000094, 8},                // integer division by zero: SIGFPE
    {0xC000008E, 8},                // floating-point division by zero
    {0xC000001D, 4},                // illegal instruction: SIGILL
    {0xC0000409, 6},                // the run-time's fast fail: SIGABRT
    {0xC000013A, kSignalInterrupt}, // ended by Ctrl+C or Ctrl+Break without a handler
};

void CloseHandleOnce(HANDLE& handle) {
    if (handle != nullptr) {
        ::CloseHandle(handle);
        handle = nullptr;
    }
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    return wide;
}

// What the pipe holds now; closes it when its writers have all gone.
void Drain(HANDLE& pipe, std::string* text) {
    char buffer[4096];
    while (pipe != nullptr) {
        DWORD available = 0;
        if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0) {
            CloseHandleOnce(pipe);
            return;
        }
        if (available == 0) {
            return;
        }
        DWORD n = 0;
        if (::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) == 0) {
            CloseHandleOnce(pipe);
            return;
        }
        text->append(buffer, n);
    }
}

// Something to read, or the pipe closed.
bool Ready(HANDLE pipe) {
    DWORD available = 0;
    return pipe != nullptr &&
           (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0 || available > 0);
}

constexpr char kEndRequestVariable[] = "TESSEL_END_REQUEST";

// Our environment with one variable set (and any earlier value of it gone), as a block for
// CreateProcessW: each "name=value" ended by a zero, one more zero at the end.
std::wstring EnvironmentWith(const std::wstring& variable, const std::wstring& value) {
    std::wstring block;
    wchar_t* strings = ::GetEnvironmentStringsW();
    const std::wstring prefix = variable + L"=";
    for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        if (_wcsnicmp(entry, prefix.c_str(), prefix.size()) != 0) {
            block += entry;
            block += L'\0';
        }
    }
    if (strings != nullptr) {
        ::FreeEnvironmentStringsW(strings);
    }
    block += prefix + value;
    block += L'\0';
    block += L'\0';
    return block;
}

ProcessEnd EndOf(DWORD code, bool killed) {
    if (killed && code == kKilledExitCode) {
        return {true, kSignalKill};
    }
    for (const ExceptionSignal& entry : kExceptionSignals) {
        if (entry.code == code) {
            return {true, entry.signal};
        }
    }
    return {false, static_cast<int>(code)};
}

// The handles the child inherits: its input from the null device, its output and errors on the
// write ends of two pipes whose read ends stay ours.
struct ChildHandles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;

    ChildHandles() = default;
    ChildHandles(const ChildHandles&) = delete;
    ChildHandles& operator=(const ChildHandles&) = delete;
    ~ChildHandles() {
        if (input != INVALID_HANDLE_VALUE) {
            ::CloseHandle(input);
        }
        for (HANDLE* handle : {&outRead, &outWrite, &errRead, &errWrite}) {
            CloseHandleOnce(*handle);
        }
    }

    bool Make() {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
        return input != INVALID_HANDLE_VALUE &&
               ::CreatePipe(&outRead, &outWrite, &inherited, 0) != 0 &&
               ::CreatePipe(&errRead, &errWrite, &inherited, 0) != 0 &&
               ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0) != 0 &&
               ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0) != 0;
    }
};

// The attribute that lets the child inherit these three handles and no other inheritable one
// of ours (another child's pipe, say).
class InheritedList {
public:
    explicit InheritedList(const ChildHandles& handles)
        : handles_{handles.input, handles.outWrite, handles.errWrite} {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (::InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
            list_ = nullptr;
        } else if (::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                               handles_, sizeof handles_, nullptr, nullptr) == 0) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~InheritedList() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    InheritedList(const InheritedList&) = delete;
    InheritedList& operator=(const InheritedList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    HANDLE handles_[3];
    std::vector<char> buffer_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

} // namespace

unsigned long ChildCreationFlags() {
    return CREATE_NEW_PROCESS_GROUP | (::GetConsoleCP() == 0 ? CREATE_NO_WINDOW : 0);
}

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    for (HANDLE* handle : {&state_->out, &state_->err, &state_->process, &state_->job}) {
        CloseHandleOnce(*handle);
    }
}

const std::string& ChildProcess::error() const {
    return state_->error;
}

long long ChildProcess::id() const {
    return state_->pid;
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    ChildHandles handles;
    if (!handles.Make()) {
        state_->error = SystemMessage(::GetLastError());
        return false;
    }
    InheritedList inherited(handles);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = inherited.list() != nullptr ? sizeof startup : sizeof(STARTUPINFOW);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles.input;
    startup.StartupInfo.hStdOutput = handles.outWrite;
    startup.StartupInfo.hStdError = handles.errWrite;
    startup.lpAttributeList = inherited.list();

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::wstring line = Wide(WindowsCommandLine(words));
    const std::wstring application = Wide(program);
    std::wstring environment =
        EnvironmentWith(Wide(state_->endRequest.variable()), Wide(state_->endRequest.value()));
    // Suspended until it is in its job, so that nothing it starts escapes the job.
    const DWORD flags = ChildCreationFlags() | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                        (inherited.list() != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                         environment.data(), nullptr, &startup.StartupInfo, &info) == 0) {
        state_->error = SystemMessage(::GetLastError());
        return false;
    }
    // Without a job (a system that refuses one here), Kill() ends the child alone.
    state_->job = ::CreateJobObjectW(nullptr, nullptr);
    if (state_->job != nullptr && ::AssignProcessToJobObject(state_->job, info.hProcess) == 0) {
        CloseHandleOnce(state_->job);
    }
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    state_->process = info.hProcess;
    state_->pid = info.dwProcessId;
    std::swap(state_->out, handles.outRead);
    std::swap(state_->err, handles.errRead);
    return true;
}

void ChildProcess::Read(std::string* out, std::string* err) {
    Drain(state_->out, out);
    Drain(state_->err, err);
}

bool ChildProcess::reading() const {
    return state_->out != nullptr || state_->err != nullptr;
}

void ChildProcess::AskToEnd(int signal) {
    if (state_->process != nullptr && !state_->end && !AskProcessToEnd(state_->pid, signal)) {
        state_->endRequest.Raise();
    }
}

void ChildProcess::Kill() {
    if (state_->process == nullptr || state_->end) {
        return;
    }
    const bool ended = state_->job != nullptr
                           ? ::TerminateJobObject(state_->job, kKilledExitCode) != 0
                           : ::TerminateProcess(state_->process, kKilledExitCode) != 0;
    state_->killed = state_->killed || ended;
}

std::optional<ProcessEnd> ChildProcess::TryWait() {
    if (state_->process != nullptr && !state_->end &&
        ::WaitForSingleObject(state_->process, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(state_->process, &code);
        state_->end = EndOf(code, state_->killed);
    }
    return state_->end;
}

ProcessEnd ChildProcess::Wait() {
    if (state_->process == nullptr) {
        return {false, 127};
    }
    if (!state_->end) {
        ::WaitForSingleObject(state_->process, INFINITE);
    }
    return *TryWait();
}

void WaitForOutput(const std::vector<ChildProcess*>& children, int timeoutMs) {
    // An anonymous pipe cannot be waited on: a look at each every few milliseconds.
    constexpr DWORD kLookMs = 5;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool any = false;
        for (const ChildProcess* child : children) {
            any = any || Ready(child->state_->out) || Ready(child->state_->err);
        }
        if (any || std::chrono::steady_clock::now() >= until) {
            return;
        }
        ::Sleep(kLookMs);
    }
}

std::string RunningProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                            nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(),
                          bytes, nullptr, nullptr);
    return utf8;
}

bool AskProcessToEnd(long long id, int /*signal*/) {
    // The child leads a console process group of its own; Ctrl+Break reaches that group alone,
    // where we share its console.
    return id > 0 && ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(id)) != 0;
}

EndRequest::EndRequest() {
    // Named after this process and a count, so that no two children share one.
    static std::atomic<unsigned> count{0};
    value_ = "Local\\tessel-end-" + std::to_string(::GetCurrentProcessId()) + "-" +
             std::to_string(count.fetch_add(1));
    event_ = ::CreateEventW(nullptr, FALSE, FALSE, Wide(value_).c_str());
    if (event_ == nullptr) {
        value_.clear();
    }
}

EndRequest::~EndRequest() {
    if (event_ != nullptr) {
        ::CloseHandle(event_);
    }
}

const std::string& EndRequest::variable() const {
    static const std::string kName = kEndRequestVariable;
    return kName;
}

const std::string& EndRequest::value() const {
    return value_;
}

bool EndRequest::Raise() {
    return event_ != nullptr && ::SetEvent(event_) != 0;
}

bool WatchForEndRequest(void (*onRequest)()) {
    const std::wstring variable = Wide(kEndRequestVariable);
    wchar_t name[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(variable.c_str(), name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    // What this process starts is not asked with it.
    ::SetEnvironmentVariableW(variable.c_str(), nullptr);
    HANDLE event = ::OpenEventW(SYNCHRONIZE, FALSE, name);
    if (event == nullptr) {
        return false;
    }
    // Watches for as long as the process lives.
    std::thread([event, onRequest] {
        while (::WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
            onRequest();
        }
    }).detach();
    return true;
}

} // namespace platform
