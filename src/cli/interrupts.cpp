/*
 * Keeps the process-wide record of interrupts that signal handlers write through Note and the rest
 * of the program polls. The first interrupt stays recorded, and a ClosingScope marks the close
 * step in which a further one may end the process.
 */
#include "cli/interrupts.h"

#include "cli/interrupt_note.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

namespace cli {
namespace {

std::atomic<int> g_interrupt{0};
std::atomic<int> g_signalCount{0};
std::atomic<bool> g_closing{false};
// What a second SIGINT during the close step writes before the process ends; filled before
// g_closing is set, so the handler only reads it.
char g_closingMessage[512];
std::size_t g_closingMessageSize = 0;

} // namespace

namespace interrupt_note {

bool Note(int signal, bool interruptsClose) {
    // An interrupt that is the first one, even during a close step, is only noted. One that
    // returns true here is not counted.
    if (interruptsClose && g_closing.load() && g_interrupt.load() != 0) {
        return true;
    }
    int none = 0;
    // Stores only over 0, so SIGINT followed by SIGTERM still reads as SIGINT.
    g_interrupt.compare_exchange_strong(none, signal);
    g_signalCount.fetch_add(1);
    return false;
}

std::string_view ClosingMessage() {
    return {g_closingMessage, g_closingMessageSize};
}

} // namespace interrupt_note

int Interrupted() {
    return g_interrupt.load();
}

int InterruptCount() {
    return g_signalCount.load();
}

void NoteClosedOutput() {
    int none = 0;
    g_interrupt.compare_exchange_strong(none, kClosedOutput);
}

int InterruptedExitStatus(int signal) {
    return 128 + signal;
}

ClosingScope::ClosingScope(const std::string& resource) {
    const std::string text = "\nquillon: interrupted again; " + resource +
                             " may still be in configuration mode: run quillon show on it, "
                             "or switch it off and on\n";
    // Longer text is cut to the buffer; no terminator is needed because ClosingMessage passes the
    // size.
    g_closingMessageSize = std::min(text.size(), sizeof g_closingMessage);
    std::memcpy(g_closingMessage, text.data(), g_closingMessageSize);
    g_closing.store(true);
}

ClosingScope::~ClosingScope() {
    g_closing.store(false);
}

} // namespace cli
