/*
 * Appends JSON lines to a file opened on request and formats bytes and statuses as hexadecimal
 * text for them. Without an open file Write does nothing, so callers need not ask first.
 */
#include "transcript.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace sim {
namespace {

// The steady clock never steps back, so times within one load never decrease.
const std::chrono::steady_clock::time_point kLoaded = std::chrono::steady_clock::now();

} // namespace

Transcript::~Transcript() {
    Close();
}

bool Transcript::Open(const std::filesystem::path& file, std::string* error) {
    Close();
    if (file.empty()) {
        return true;
    }
#if defined(_WIN32)
    file_ = _wfopen(file.c_str(), L"ab");
#else
    file_ = std::fopen(file.c_str(), "ae");
#endif
    if (file_ == nullptr) {
        *error = "cannot append to " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void Transcript::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void Transcript::Write(nlohmann::ordered_json line) {
    if (file_ == nullptr) {
        return;
    }
    const std::chrono::duration<double, std::milli> since =
        std::chrono::steady_clock::now() - kLoaded;
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Rounds to whole microseconds: 12.3456789 ms becomes 12.346.
    out["time"] = std::round(since.count() * 1000.0) / 1000.0;
    // ordered_json keeps insertion order, so the caller's keys follow "time" in their own order.
    for (auto& item : line.items()) {
        out[item.key()] = std::move(item.value());
    }
    // Invalid UTF-8 is replaced; the default handler would throw and lose the line.
    const std::string text =
        out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), file_);
    // Flushed line by line, so the lines survive a process that is killed.
    std::fflush(file_);
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0x3F gives "3f".
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return hex;
}

std::string StatusHex(std::int32_t status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(status));
    return text;
}

} // namespace sim
