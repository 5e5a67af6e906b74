#include "platform/child_process.h"

namespace platform {

namespace {

// An argument after the program's name, as the C run-time reads it back: inside quotes, 2n
// backslashes before a quote are n backslashes and the quote ends the quoting, 2n+1 are n and a
// quote of the text; backslashes before anything else are themselves.
void AppendQuoted(const std::string& argument, std::string* line) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        *line += argument;
        return;
    }
    *line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line->append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        *line += c;
        backslashes = 0;
    }
    // Before the closing quote, every backslash doubled.
    line->append(2 * backslashes, '\\');
    *line += '"';
}

} // namespace

std::string WindowsCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            // The program's name is read up to the next blank, or between quotes without
            // escapes; a Windows path holds no quote.
            line += '"' + arguments[0] + '"';
        } else {
            line += ' ';
            AppendQuoted(arguments[i], &line);
        }
    }
    return line;
}

} // namespace platform
