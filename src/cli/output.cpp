#include "cli/output.h"

#include "cli/interrupts.h"
#include "cli/terminal.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <unistd.h>

namespace cli {
namespace {

// A file that is writable has room for this much: a write this long never waits there.
constexpr std::size_t kChunk = 512;

int g_holds = 0;
std::string g_waiting[3]; // by file descriptor: 1 and 2

// Writes as much of text as fd takes without waiting; returns what is left.
std::string_view WriteWithoutWaiting(int fd, std::string_view text) {
    while (!text.empty() && terminal::Writable(fd)) {
        const ssize_t n = ::write(fd, text.data(), std::min(text.size(), kChunk));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                break;
            }
            if (errno == EPIPE) {
                NoteClosedOutput();
            }
            return {}; // a file that takes nothing more
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return text;
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                NoteClosedOutput();
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool Held(int fd) {
    return g_holds > 0 && (fd == STDOUT_FILENO || fd == STDERR_FILENO);
}

} // namespace

void Write(std::FILE* stream, std::string_view text) {
    const int fd = ::fileno(stream);
    if (!Held(fd)) {
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && errno == EPIPE) {
            NoteClosedOutput();
        }
        return;
    }
    std::string& waiting = g_waiting[fd];
    if (!waiting.empty()) {
        waiting.append(text);
        return;
    }
    waiting.assign(WriteWithoutWaiting(fd, text));
}

void Flush(std::FILE* stream) {
    if (Held(::fileno(stream))) {
        return; // nothing of it is in stdio's buffer while held
    }
    if (std::fflush(stream) != 0 && errno == EPIPE) {
        NoteClosedOutput();
    }
}

OutputHold::OutputHold() {
    if (g_holds++ == 0) {
        for (std::FILE* stream : {stdout, stderr}) {
            if (std::fflush(stream) != 0 && errno == EPIPE) {
                NoteClosedOutput();
            }
        }
    }
}

OutputHold::~OutputHold() {
    if (--g_holds == 0) {
        for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            WriteAll(fd, g_waiting[fd]);
            g_waiting[fd].clear();
        }
    }
}

} // namespace cli
