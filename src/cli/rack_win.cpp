// The rack on Windows until its child processes are: every controller is reported not
// started, with the reason, and the command fails. SelfPath and BackupFileName as on POSIX.
#include "cli/rack.h"

#include "cli/session_lock.h"

#include "platform/windows_text.h"

#include <windows.h>

namespace cli {

std::string SelfPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return "quillon.exe";
        }
        if (n < path.size()) {
            path.resize(n);
            return platform::Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string BackupFileName(const std::string& resource) {
    std::string name = LockFileName(resource);
    name.resize(name.size() - 5); // ".lock"
    return name + ".json";
}

int RunOnRack(const CommandIo& io, const std::string& /*program*/, const RackRun& run,
              const std::vector<ChildCommand>& children, std::vector<Result>* given) {
    constexpr const char* kWhy =
        "sessions on several controllers at once are not available on Windows in this build";
    std::vector<Result> results;
    for (const ChildCommand& child : children) {
        Result result;
        result.resource = child.resource;
        result.outcome = kOutcomeNotStarted;
        result.messages = {kWhy};
        results.push_back(child.known ? *child.known : result);
    }
    if (given != nullptr) {
        *given = results;
    }
    if (run.json) {
        std::fputs(ResultsToJson(run.command, run.file, results, kExitFailed).c_str(), io.out);
        std::fflush(io.out);
    }
    std::fprintf(io.err, "quillon: %s\n", kWhy);
    return kExitFailed;
}

} // namespace cli
