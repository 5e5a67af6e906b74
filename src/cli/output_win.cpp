// Neither a pipe nor a console tells how much a write can put into it without waiting (a console
// waits while its user selects text), so a writer thread of its own takes what is put, in order,
// and only that thread ever waits for a reader. The C library's own descriptors are written, so
// that their text mode treats line ends as the rest of the output's.
#include "cli/held_output.h"
#include "cli/interrupts.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <io.h>

namespace cli::held_output {
namespace {

constexpr std::size_t kChunk = 4096;

struct Piece {
    int fd;
    std::string text;
};

struct Writer {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Piece> pieces;
    bool ending = false;
    std::thread thread;

    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // A process that ends while held (exit during a session) does not wait for its reader.
    ~Writer() {
        if (thread.joinable()) {
            thread.detach();
        }
    }
};

std::unique_ptr<Writer> g_writer;

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const int n =
            ::_write(fd, text.data(), static_cast<unsigned>(std::min(text.size(), kChunk)));
        if (n < 0) {
            if (errno == EPIPE) {
                NoteClosedOutput();
            }
            return; // a file that takes nothing more
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Run(Writer& writer) {
    std::unique_lock lock(writer.mutex);
    for (;;) {
        writer.changed.wait(lock, [&] { return !writer.pieces.empty() || writer.ending; });
        if (writer.pieces.empty()) {
            return;
        }
        const Piece piece = std::move(writer.pieces.front());
        writer.pieces.pop_front();
        lock.unlock();
        WriteAll(piece.fd, piece.text);
        lock.lock();
    }
}

} // namespace

void Begin() {
    g_writer = std::make_unique<Writer>();
    g_writer->thread = std::thread(Run, std::ref(*g_writer));
}

void Put(int fd, std::string_view text) {
    {
        const std::lock_guard lock(g_writer->mutex);
        g_writer->pieces.push_back({fd, std::string(text)});
    }
    g_writer->changed.notify_one();
}

void End() {
    {
        const std::lock_guard lock(g_writer->mutex);
        g_writer->ending = true;
    }
    g_writer->changed.notify_one();
    g_writer->thread.join();
    g_writer.reset();
}

} // namespace cli::held_output
