// The transcript: one JSON object per line for every VISA call, appended to the file the
// configuration names, so that a test or a person can follow the exact exchange.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace sim {

class Transcript {
public:
    Transcript() = default;
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;
    ~Transcript();

    // Appends to file from now on; an empty path ends the transcript.
    bool Open(const std::filesystem::path& file, std::string* error);
    void Close();
    bool active() const { return file_ != nullptr; }

    // Writes line with the time (milliseconds since the library was loaded) in front.
    void Write(nlohmann::ordered_json line);

private:
    std::FILE* file_ = nullptr;
};

std::string Hex(const std::uint8_t* bytes, std::size_t size);
std::string StatusHex(std::int32_t status);

} // namespace sim
