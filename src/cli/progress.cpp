#include "cli/progress.h"

#include "cli/output.h"
#include "cli/outside_text.h"
#include "cli/terminal.h"

#include <algorithm>

namespace cli {

namespace {

constexpr unsigned kSliceMs = 100; // how often the bar is redrawn during a wait
constexpr int kBarWidth = 24;
constexpr int kMinBarWidth = 6;
constexpr int kMinStepWidth = 24; // how much of the step's name the bar gives way to
constexpr int kDefaultColumns = 80;

// Characters as a terminal counts them: bytes that do not continue a UTF-8 sequence.
int Width(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The first columns characters of text, with "..." in place of the rest when it is longer.
std::string Elided(const std::string& text, int columns) {
    if (Width(text) <= columns) {
        return text;
    }
    std::string out;
    int width = 0;
    const int keep = std::max(0, columns - 3);
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && width == keep) {
            break;
        }
        width += starts ? 1 : 0;
        out += c;
    }
    return out + std::string(static_cast<std::size_t>(std::min(3, columns)), '.');
}

} // namespace

Progress::Progress(std::FILE* stream, bool show, int columns)
    : stream_(stream), show_(show), columns_(columns) {}

int Progress::Columns() const {
    if (columns_ > 0) {
        return columns_;
    }
    const int columns = terminal::Columns(stream_);
    return columns > 0 ? columns : kDefaultColumns;
}

Progress::~Progress() {
    End();
}

bool Progress::StderrIsTerminal() {
    return terminal::IsTerminal(stderr);
}

void Progress::Begin(const std::string& step, unsigned totalMs) {
    step_ = EscapeControls(step);
    totalMs_ = totalMs;
    doneMs_ = 0;
    Draw();
}

void Progress::ClearLine() {
    if (drawn_) {
        Write(stream_, "\r\033[K");
        Flush(stream_);
        drawn_ = false;
    }
}

void Progress::End() {
    ClearLine();
    step_.clear();
    totalMs_ = 0;
    doneMs_ = 0;
}

void Progress::Sleep(unsigned milliseconds) {
    platform::Sleeper& sleeper = platform::ThreadSleeper();
    if (!show_) {
        sleeper.Sleep(milliseconds);
        return;
    }
    while (milliseconds > 0) {
        const unsigned slice = std::min(milliseconds, kSliceMs);
        sleeper.Sleep(slice);
        milliseconds -= slice;
        doneMs_ += slice;
        Draw();
    }
}

// The line fits the width less one column (a line that reaches the last column wraps on some
// terminals): a long step's name is cut first, then the bar shrinks, then the name is cut
// further.
std::string ProgressLine(const std::string& step, unsigned doneMs, unsigned totalMs, int columns) {
    const unsigned total = std::max(totalMs, doneMs);
    char left[32];
    std::snprintf(left, sizeof left, " %.1f s left", static_cast<double>(total - doneMs) / 1000.0);
    const int room = std::max(1, columns - 1);
    const int fixed = Width(left) + 3; // " [" and "]"
    const int barWidth =
        std::clamp(room - fixed - std::min(Width(step), kMinStepWidth), kMinBarWidth, kBarWidth);
    const int filled =
        total == 0 ? barWidth : static_cast<int>(barWidth * static_cast<long long>(doneMs) / total);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(barWidth - filled), '.');
    const std::string name = Elided(step, std::max(0, room - fixed - barWidth));
    return Elided(name + " [" + bar + "]" + left, room);
}

void Progress::Draw() {
    if (!show_ || step_.empty()) {
        return;
    }
    if (lines_) {
        Write(stream_, std::string(1, kProgressLineMark) + step_ + "\t" + std::to_string(doneMs_) +
                           "\t" + std::to_string(std::max(totalMs_, doneMs_)) + "\n");
    } else {
        Write(stream_, "\r\033[K" + ProgressLine(step_, doneMs_, totalMs_, Columns()));
        drawn_ = true;
    }
    Flush(stream_);
}

} // namespace cli
