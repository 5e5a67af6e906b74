// The link's waits, shown on standard error as a bar with the step's name and the time left.
#pragma once

#include "platform/sleeper.h"

#include <cstdio>
#include <string>

namespace cli {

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

private:
    void Draw();
    int Columns() const;

    std::FILE* stream_;
    bool show_;
    int columns_;
    bool drawn_ = false;
    std::string step_;
    unsigned totalMs_ = 0;
    unsigned doneMs_ = 0;
};

} // namespace cli
