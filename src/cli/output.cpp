#include "cli/output.h"

#include "cli/held_output.h"
#include "cli/interrupts.h"

#include <cerrno>

namespace cli {
namespace {

int g_holds = 0;

bool Held(std::FILE* stream) {
    return g_holds > 0 && (stream == stdout || stream == stderr);
}

void FlushNoting(std::FILE* stream) {
    if (std::fflush(stream) != 0 && errno == EPIPE) {
        NoteClosedOutput();
    }
}

} // namespace

void Write(std::FILE* stream, std::string_view text) {
    if (!Held(stream)) {
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && errno == EPIPE) {
            NoteClosedOutput();
        }
        return;
    }
    held_output::Put(stream == stdout ? 1 : 2, text);
}

void Flush(std::FILE* stream) {
    if (Held(stream)) {
        return; // nothing of it is in stdio's buffer while held
    }
    FlushNoting(stream);
}

OutputHold::OutputHold() {
    if (g_holds++ == 0) {
        for (std::FILE* stream : {stdout, stderr}) {
            FlushNoting(stream);
        }
        held_output::Begin();
    }
}

OutputHold::~OutputHold() {
    if (--g_holds == 0) {
        held_output::End();
    }
}

} // namespace cli
