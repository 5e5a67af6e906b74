// A stand-in GPIB driver configuration library. It reports the interfaces of its
// configuration file, records every call it receives with the bytes it was handed, and shows
// a small dialog of its own when asked to configure an interface.
#include "busifcfg_config.h"
#include "busifcfg_dialog.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <fstream>

// On Windows the module-definition file busifcfg.def exports them.
#if defined(_WIN32)
#define BUSIFCFG_EXPORT extern "C"
#else
#define BUSIFCFG_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using busifcfg::Config;

// The address of the table last filled, to tell which entry the caller hands back. Only
// compared, never read through: the caller owns the table.
std::uintptr_t g_lastTable = 0;

// Appends one JSON line to the record file, if there is one. A record that cannot be written
// changes no result. Names that are not UTF-8 are recorded with replacement characters; the
// entry's hex holds the exact bytes.
void Record(const Config& config, const nlohmann::json& line) noexcept {
    if (config.recordPath.empty()) {
        return;
    }
    try {
        const std::string text =
            line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
        std::ofstream file(config.recordPath, std::ios::app | std::ios::binary);
        file << text;
    } catch (...) {
    }
}

// Index of the entry inside the table last filled, or -1.
std::int64_t EntryIndex(const unsigned char* entry) {
    const auto address = reinterpret_cast<std::uintptr_t>(entry);
    if (g_lastTable == 0 || address < g_lastTable ||
        address >= g_lastTable + busifcfg::kCountOffset) {
        return -1;
    }
    const std::uintptr_t offset = address - g_lastTable;
    if (offset % busifcfg::kEntrySize != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(offset / busifcfg::kEntrySize);
}

std::int32_t Enumerate(unsigned char* table) {
    const auto config = busifcfg::LoadConfig();
    if (!config || table == nullptr) {
        return 0;
    }
    std::memset(table, 0, busifcfg::kTableSize);
    for (std::size_t i = 0; i < config->entries.size(); ++i) {
        std::memcpy(table + i * busifcfg::kEntrySize, config->entries[i].data(),
                    busifcfg::kEntrySize);
    }
    std::memcpy(table + busifcfg::kCountOffset, &config->count, sizeof config->count);
    g_lastTable = reinterpret_cast<std::uintptr_t>(table);
    Record(*config, {{"function", "EnumerateGpibInterfaces"},
                     {"count", config->count},
                     {"result", config->enumerateResult}});
    return config->enumerateResult;
}

std::int32_t Configure(unsigned char* entry) {
    const auto config = busifcfg::LoadConfig();
    if (!config || entry == nullptr) {
        return -1;
    }
    std::uint32_t key = 0;
    std::memcpy(&key, entry + busifcfg::kKeyOffset, sizeof key);
    const std::string name = busifcfg::EntryName(entry);

    std::int32_t result = config->configureResult;
    const char* dialog = "none";
    if (config->showDialog) {
        const auto accepted = busifcfg::RunInterfaceDialog(name, key, config->dialogOffscreen);
        if (accepted) {
            dialog = *accepted ? "ok" : "cancel";
            result = *accepted ? config->configureResult : config->cancelResult;
        }
    }
    Record(*config, {{"function", "ConfigureGpibInterface"},
                     {"index", EntryIndex(entry)},
                     {"key", key},
                     {"name", name},
                     {"entry", busifcfg::ToHex(entry, busifcfg::kEntrySize)},
                     {"dialog", dialog},
                     {"result", result}});
    return result;
}

} // namespace

// Fills the 26804-byte table: the configured entries from index 0, the count at byte 26800.
// Returns the configured enumeration result; 0 when the configuration cannot be read.
BUSIFCFG_EXPORT std::int32_t EnumerateGpibInterfaces(void* table) {
    try {
        return Enumerate(static_cast<unsigned char*>(table));
    } catch (...) {
        return 0;
    }
}

// Configures the interface of one 268-byte entry. Returns the configured result (the cancel
// result when its dialog is cancelled); -1 when the configuration cannot be read.
BUSIFCFG_EXPORT std::int32_t ConfigureGpibInterface(void* entry) {
    try {
        return Configure(static_cast<unsigned char*>(entry));
    } catch (...) {
        return -1;
    }
}
