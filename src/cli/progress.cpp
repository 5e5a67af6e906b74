#include "cli/progress.h"

#include <algorithm>

#include <unistd.h>

namespace {

constexpr unsigned kSliceMs = 100; // how often the bar is redrawn during a wait
constexpr int kBarWidth = 24;

} // namespace

CfgProgress::CfgProgress(std::FILE* stream, bool show) : stream_(stream), show_(show) {}

CfgProgress::~CfgProgress() {
    End();
}

bool CfgProgress::StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void CfgProgress::Begin(const std::string& step, unsigned totalMs) {
    step_ = step;
    totalMs_ = totalMs;
    doneMs_ = 0;
    Draw();
}

void CfgProgress::ClearLine() {
    if (drawn_) {
        std::fputs("\r\033[K", stream_);
        std::fflush(stream_);
        drawn_ = false;
    }
}

void CfgProgress::End() {
    ClearLine();
    step_.clear();
    totalMs_ = 0;
    doneMs_ = 0;
}

void CfgProgress::Sleep(unsigned milliseconds) {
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

void CfgProgress::Draw() {
    if (!show_ || step_.empty()) {
        return;
    }
    const unsigned total = std::max(totalMs_, doneMs_);
    const int filled = total == 0
                           ? kBarWidth
                           : static_cast<int>(kBarWidth * static_cast<long long>(doneMs_) / total);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    const double left = static_cast<double>(total - doneMs_) / 1000.0;
    std::fprintf(stream_, "\r\033[K%s [%s] %.1f s left", step_.c_str(), bar.c_str(), left);
    std::fflush(stream_);
    drawn_ = true;
}
