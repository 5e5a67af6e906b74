// The link's waits, shown on standard error as a bar with the step's name and the time left.
#pragma once

#include "platform/sleeper.h"

#include <cstdio>
#include <string>

namespace cli {

// Starts a progress line of ReportAsLines.
inline constexpr char kProgressLineMark = '\x1e';

// "step [####....] 1.5 s left" in at most columns - 1 characters.
std::string ProgressLine(const std::string& step, unsigned doneMs, unsigned totalMs, int columns);

class Progress final : public platform::Sleeper {
public:
    // Draws on stream only when show is true; it waits all the same. The line fits columns
    // characters, or the terminal's width at each redraw when columns is 0.
    Progress(std::FILE* stream, bool show, int columns = 0);
    ~Progress() override;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // A step whose waits add up to totalMs begins.
    void Begin(const std::string& step, unsigned totalMs);
    // The step is over: its line is cleared.
    void End();
    // Clears the bar's line for a message; the bar comes back at the next redraw.
    void ClearLine();

    void Sleep(unsigned milliseconds) override;

    // True when standard error is a terminal, where a bar can be redrawn in place.
    static bool StderrIsTerminal();

    // From now on each redraw is one line for another process to read (kProgressLineMark,
    // the step, a tab, the milliseconds done, a tab, the total) instead of a bar.
    void ReportAsLines() { lines_ = true; }
    bool reportsAsLines() const { return lines_; }

private:
    void Draw();
    int Columns() const;

    std::FILE* stream_;
    bool show_;
    int columns_;
    bool lines_ = false;
    bool drawn_ = false;
    std::string step_;
    unsigned totalMs_ = 0;
    unsigned doneMs_ = 0;
};

} // namespace cli
