// The stand-in driver's configuration: the interfaces it reports, the results of its two
// functions, whether it shows a dialog and where it records the calls it receives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace busifcfg {

// The layout this driver fills, as its callers know it.
inline constexpr std::size_t kEntrySize = 268;
inline constexpr std::size_t kEntryCount = 100;
inline constexpr std::size_t kNameSize = 256; // bytes 0 to 255: the name, NUL-terminated
inline constexpr std::size_t kKeyOffset = 256;
inline constexpr std::size_t kIndexOffset = 260;
inline constexpr std::size_t kCountOffset = kEntryCount * kEntrySize;
inline constexpr std::size_t kTableSize = kCountOffset + 4;

using Entry = std::array<unsigned char, kEntrySize>;

struct Config {
    std::vector<Entry> entries; // at most kEntryCount, in table order
    std::uint32_t count = 0;    // the count written to the table
    std::int32_t enumerateResult = 1;
    std::int32_t configureResult = 0;
    std::int32_t cancelResult = 1;
    bool showDialog = true;
    bool dialogOffscreen = false;
    std::string recordPath; // empty: no record
};

// The environment variable that names the configuration file.
inline constexpr const char kConfigVariable[] = "TESSEL_BUSIFCFG_CONFIG";

// Two interfaces, GPIB0 with key 0 and GPIB1 with key 1, and the dialog on a display.
Config DefaultConfig();

// Parses the JSON text of a configuration file; nullopt (with a reason) when it is not one.
std::optional<Config> ParseConfig(const std::string& text, std::string* error);

// The configuration named by TESSEL_BUSIFCFG_CONFIG, or the default when it is unset or empty;
// nullopt when the file cannot be read or parsed.
std::optional<Config> LoadConfig();

// Lower-case hex of bytes, two digits each.
std::string ToHex(const unsigned char* bytes, std::size_t size);

// The name in bytes 0 to 255 of an entry, up to its first NUL.
std::string EntryName(const unsigned char* entry);

} // namespace busifcfg
