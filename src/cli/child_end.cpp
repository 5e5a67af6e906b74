#include "cli/child_end.h"

#include "cli/progress.h"
#include "cli/progress_line.h"
#include "platform/child_process.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <optional>

namespace cli {

namespace {

using Json = nlohmann::json;

constexpr const char* kProgramPrefix = "quillon: ";

struct NamedSignal {
    int number;
    const char* name;
};

constexpr NamedSignal kSignals[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGABRT, "SIGABRT"},
    {SIGSEGV, "SIGSEGV"},
    {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},
    // Windows has no SIGKILL: a child killed there ends by this number all the same.
    {platform::kSignalKill, "SIGKILL"},
#ifdef SIGHUP
    {SIGHUP, "SIGHUP"},
    {SIGQUIT, "SIGQUIT"},
    {SIGPIPE, "SIGPIPE"},
    {SIGBUS, "SIGBUS"},
    {SIGALRM, "SIGALRM"},
    {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},
    {SIGXCPU, "SIGXCPU"},
#endif
};

std::string Trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

bool IsAside(const std::string& text) {
    return text.rfind("warning: ", 0) == 0 || text.rfind("note: ", 0) == 0;
}

// The line, or a line of a text of several, is among texts.
bool Holds(const std::vector<std::string>& texts, const std::string& line) {
    for (const std::string& text : texts) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end;
            if (Trimmed(text.substr(start, end - start)) == line) {
                return true;
            }
            start = end + 1;
        }
    }
    return false;
}

// What the controller may be left in when the child did not tell its end.
// began: it had told the first step of a session, which it tells before it opens the
// controller; planned: it had told what it was about to write.
std::string EndText(const ChildTask& task, const ChildEnd& end, bool parsed, int reported,
                    bool began, bool planned) {
    std::string text;
    if (end.signaled) {
        text = "ended by " + SignalName(end.number);
    } else if (parsed) {
        text = "ended with exit status " + std::to_string(end.number) + ", its report says " +
               std::to_string(reported);
    } else {
        text = "ended with exit status " + std::to_string(end.number) + " without its report";
    }
    if (!began) {
        return text + " before it opened " + task.resource;
    }
    text += ": may still be in configuration mode";
    if (task.writes && planned) {
        const std::string check = task.command == "restore"
                                      ? "quillon diff " + task.file + " --resource " + task.resource
                                      : "quillon show --resource " + task.resource;
        text += "; may hold its old configuration or the new one; `" + check + "` tells";
    } else if (task.writes) {
        text += "; nothing was written to it";
    }
    return text;
}

// What a child printed beside its document: the link's own messages, or everything when there
// is no document; a detail line (indented) goes with the message before it.
void AddPrinted(const std::vector<std::string>& lines, bool parsed, Result* result) {
    bool lastAside = false;
    for (const std::string& line : lines) {
        const std::string text = Trimmed(line);
        if (text.empty() || Holds(result->messages, text) || Holds(result->warnings, text)) {
            continue;
        }
        const bool detail = line.rfind("  ", 0) == 0;
        const bool aside = detail ? lastAside : IsAside(text);
        std::vector<std::string>& kind = aside ? result->warnings : result->messages;
        lastAside = aside;
        if (detail && !kind.empty() && !parsed) {
            kind.back() += "\n" + text;
        } else if (parsed && !aside && !kind.empty()) {
            // The document's last message is its cause; the others come before it.
            kind.insert(kind.end() - 1, text);
        } else {
            kind.push_back(text);
        }
    }
}

} // namespace

std::string PlanLine(const std::vector<FieldChange>& changes) {
    Json list = Json::array();
    for (const FieldChange& change : changes) {
        list.push_back({change.page, change.name, change.before, change.after});
    }
    return kPlanLineMark + list.dump(-1, ' ', true, Json::error_handler_t::replace) + "\n";
}

std::string SignalName(int number) {
    for (const NamedSignal& entry : kSignals) {
        if (entry.number == number) {
            return entry.name;
        }
    }
    return "signal " + std::to_string(number);
}

void ChildReport::TakeLine(const std::string& line) {
    if (!line.empty() && line[0] == kProgressLineMark) {
        // One that is no report is dropped all the same: it is no message either.
        if (const std::optional<ProgressReport> report = ParseProgressLine(line)) {
            step_ = report->step;
            doneMs_ = report->doneMs;
            totalMs_ = report->totalMs;
        }
        return;
    }
    if (!line.empty() && line[0] == kPlanLineMark) {
        const Json list = Json::parse(line.substr(1), nullptr, false);
        if (list.is_array()) {
            planned_ = true;
            plan_.clear();
            for (const Json& change : list) {
                if (change.is_array() && change.size() == 4 &&
                    std::all_of(change.begin(), change.end(),
                                [](const Json& part) { return part.is_string(); })) {
                    plan_.push_back({change[0].get<std::string>(), change[1].get<std::string>(),
                                     change[2].get<std::string>(), change[3].get<std::string>()});
                }
            }
        }
        return;
    }
    lines_.push_back(line.rfind(kProgramPrefix, 0) == 0 ? line.substr(9) : line);
}

void ChildReport::TakeText(const std::string& text) {
    pending_ += text;
    for (std::size_t end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n')) {
        // Without the carriage return a Windows child's text mode puts before the line feed.
        const std::size_t length = end > 0 && pending_[end - 1] == '\r' ? end - 1 : end;
        TakeLine(pending_.substr(0, length));
        pending_.erase(0, end + 1);
    }
}

Result ChildReport::Conclude(const ChildTask& task, const ChildEnd& end, const std::string& out) {
    if (!pending_.empty()) {
        TakeLine(pending_);
        pending_.clear();
    }
    Result result;
    const bool parsed = ResultFromJson(out, &result);
    const int reported = result.exitStatus;
    result.resource = task.resource;
    AddPrinted(lines_, parsed, &result);
    if (parsed && planned_ && result.changes.empty()) {
        result.changes = plan_;
    }
    const bool agrees = parsed && !end.signaled && end.number == reported;
    if (agrees) {
        return result;
    }
    if (!parsed) {
        result.changes = plan_;
    }
    result.outcome = kOutcomeFailed;
    result.signal = end.signaled ? SignalName(end.number) : std::string();
    result.exitStatus = end.signaled ? 128 + end.number : end.number != 0 ? end.number : 1;
    result.messages.push_back(EndText(task, end, parsed, reported, !step_.empty(), planned_));
    return result;
}

} // namespace cli
