/*
 * Turns JSON text into the Config that decides what the driver reports, returns and records, and
 * turns entry bytes back into text. LoadConfig picks the source and hands the file's text to
 * ParseConfig, which starts from DefaultConfig and replaces only what the JSON names. The readers
 * share one convention: an absent key keeps the value already there and succeeds, while a wrong
 * type or range goes through Fail and ends the whole parse. No state is kept between calls, so
 * each LoadConfig sees the environment variable and the file as they are then.
 */
#include "busifcfg_config.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace busifcfg {

namespace {

using nlohmann::json;

// Copies the value in the machine's own byte order, the order in which Configure copies the key
// out again. The caller keeps offset + 4 within the 268 bytes; the two offsets used here are 256
// and 260.
void PutUint32(Entry& entry, std::size_t offset, std::uint32_t value) {
    std::memcpy(entry.data() + offset, &value, sizeof value);
}

// The value 0 to 15 of one hex digit in either case, or -1, which ReadEntry tests before it
// combines two digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Always returns false, so that a reader can store the reason and fail in one statement. A null
// error drops the reason, as LoadConfig and DefaultConfig rely on.
bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// Success without the key means that value keeps its default. A number written with a fraction,
// such as 1.0, is stored as floating point by the parser and is refused even though it is whole.
template <typename T>
bool ReadInteger(const json& object, const char* key, T& value, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_number_integer()) {
        return Fail(error, std::string(key) + " must be an integer");
    }
    // The parser keeps non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own 64-bit type before narrowing. For a 32-bit signed result 4294967295 is
    // refused here instead of turning into -1; for an unsigned count -1 is refused further down.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return Fail(error, std::string(key) + " is out of range");
        }
        value = static_cast<T>(v);
        return true;
    }
    const auto v = it->get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        return Fail(error, std::string(key) + " is out of range");
    }
    value = static_cast<T>(v);
    return true;
}

bool ReadBool(const json& object, const char* key, bool& value, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return true;
    }
    if (!it->is_boolean()) {
        return Fail(error, std::string(key) + " must be true or false");
    }
    value = it->get<bool>();
    return true;
}

// One interface: "bytes" (hex, up to 268 bytes from byte 0) or "name" (at byte 0), then
// "key" at byte 256 (default: the index) and, without "bytes", the index at byte 260.
bool ReadEntry(const json& item, std::size_t index, Entry& entry, std::string* error) {
    if (!item.is_object()) {
        return Fail(error, "an interface must be an object");
    }
    // Bytes that the configuration does not give stay zero, which also supplies the NUL after a
    // name.
    entry.fill(0);
    const auto bytes = item.find("bytes");
    if (bytes != item.end()) {
        if (!bytes->is_string()) {
            return Fail(error, "bytes must be a hex string");
        }
        const auto& hex = bytes->get_ref<const std::string&>();
        // Checked before the loop, which relies on whole pairs and on hex.size() / 2 not passing
        // the 268 bytes of the entry. "4750" gives bytes 0x47 and 0x50.
        if (hex.size() % 2 != 0 || hex.size() > 2 * kEntrySize) {
            return Fail(error, "bytes must be an even number of hex digits, at most 536");
        }
        for (std::size_t i = 0; i < hex.size() / 2; ++i) {
            const int high = HexDigit(hex[2 * i]);
            const int low = HexDigit(hex[2 * i + 1]);
            if (high < 0 || low < 0) {
                return Fail(error, "bytes must be hex digits");
            }
            entry[i] = static_cast<unsigned char>(high * 16 + low);
        }
    } else {
        std::string name = "GPIB" + std::to_string(index);
        const auto it = item.find("name");
        if (it != item.end()) {
            // The limit is 255 and not 256 bytes, so that byte 255 stays zero and the name is
            // terminated inside its field.
            if (!it->is_string() || it->get_ref<const std::string&>().size() >= kNameSize) {
                return Fail(error, "name must be a string of at most 255 bytes");
            }
            name = it->get<std::string>();
        }
        std::memcpy(entry.data(), name.data(), name.size());
        PutUint32(entry, kIndexOffset, static_cast<std::uint32_t>(index));
    }
    // Told apart from the default because ReadInteger reports success for an absent key too.
    const bool hasKey = item.contains("key");
    std::uint32_t key = static_cast<std::uint32_t>(index);
    if (!ReadInteger(item, "key", key, error)) {
        return false;
    }
    // With "bytes" and no "key", the key field stays as the hex left it; writing the index there
    // would overwrite the exact bytes that were asked for.
    if (hasKey || bytes == item.end()) {
        PutUint32(entry, kKeyOffset, key);
    }
    return true;
}

} // namespace

// Builds both entries by reading an empty object, so the defaults here and those of an incomplete
// interface in a file come from the same code in ReadEntry.
Config DefaultConfig() {
    Config config;
    for (std::size_t i = 0; i < 2; ++i) {
        Entry entry{};
        ReadEntry(json::object(), i, entry, nullptr);
        config.entries.push_back(entry);
    }
    config.count = static_cast<std::uint32_t>(config.entries.size());
    return config;
}

std::optional<Config> ParseConfig(const std::string& text, std::string* error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test handles together with JSON that is not an object.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Fail(error, "not a JSON object");
        return std::nullopt;
    }
    Config config = DefaultConfig();
    const auto interfaces = root.find("interfaces");
    if (interfaces != root.end()) {
        if (!interfaces->is_array()) {
            Fail(error, "interfaces must be an array");
            return std::nullopt;
        }
        // The two default interfaces go only when the key is present; an empty array therefore
        // means no interfaces and a count of 0.
        config.entries.clear();
        // The table holds 100 entries; more are not reported.
        for (std::size_t i = 0; i < interfaces->size() && i < kEntryCount; ++i) {
            Entry entry{};
            if (!ReadEntry((*interfaces)[i], i, entry, error)) {
                return std::nullopt;
            }
            config.entries.push_back(entry);
        }
    }
    // The number of entries is only the default for "count". A file may set another one, such as 5
    // with two interfaces, and the table then carries 5.
    config.count = static_cast<std::uint32_t>(config.entries.size());
    if (!ReadInteger(root, "count", config.count, error) ||
        !ReadInteger(root, "enumerateResult", config.enumerateResult, error) ||
        !ReadInteger(root, "configureResult", config.configureResult, error) ||
        !ReadInteger(root, "cancelResult", config.cancelResult, error) ||
        !ReadBool(root, "showDialog", config.showDialog, error) ||
        !ReadBool(root, "dialogOffscreen", config.dialogOffscreen, error)) {
        return std::nullopt;
    }
    const auto record = root.find("record");
    if (record != root.end()) {
        if (!record->is_string()) {
            Fail(error, "record must be a file name");
            return std::nullopt;
        }
        config.recordPath = record->get<std::string>();
    }
    return config;
}

std::optional<Config> LoadConfig() {
    const char* path = std::getenv(kConfigVariable);
    if (path == nullptr || *path == '\0') {
        return DefaultConfig();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // An empty file yields empty text, which ParseConfig refuses, so it counts as unreadable and
    // not as a request for the defaults.
    std::ostringstream text;
    text << file.rdbuf();
    return ParseConfig(text.str(), nullptr);
}

std::string ToHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: byte 0x4f becomes "4f".
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return hex;
}

std::string EntryName(const unsigned char* entry) {
    // The search stops at 256 bytes, so a name field without a NUL yields all 256 and never runs
    // on into the key.
    const void* end = std::memchr(entry, 0, kNameSize);
    const std::size_t length =
        end == nullptr ? kNameSize
                       : static_cast<std::size_t>(static_cast<const unsigned char*>(end) - entry);
    return std::string(reinterpret_cast<const char*>(entry), length);
}

} // namespace busifcfg
