// What the hand-off tests share: a scratch folder with the stand-in driver's configuration and
// record, entries with distinct bytes, a loader that counts what it loads, and residency checks.
#pragma once

#include "platform/library.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace handoff {

inline constexpr std::size_t kEntrySize = 268;
using EntryBytes = std::array<unsigned char, kEntrySize>;

// 268 bytes that differ from those of every other (index, salt), with key at byte 256.
EntryBytes MakeEntry(std::size_t index, std::uint32_t key, unsigned salt = 0);
std::string Hex(const EntryBytes& bytes);

// The driver configuration for these entries, given byte for byte, without a dialog.
nlohmann::json DriverConfig(const std::vector<EntryBytes>& entries);

// A folder of its own for one test, removed at the end; while it lives, the stand-in driver
// reads config.json from it (TESSEL_BUSIFCFG_CONFIG) and records into record.jsonl.
class DriverScratch {
public:
    DriverScratch();
    ~DriverScratch();
    DriverScratch(const DriverScratch&) = delete;
    DriverScratch& operator=(const DriverScratch&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::string recordPath() const { return (dir_ / "record.jsonl").string(); }
    // Writes the configuration, with "record" set to recordPath().
    void Configure(nlohmann::json config) const;
    // The recorded calls of one function, in order.
    std::vector<nlohmann::json> Calls(const std::string& function) const;
    // The lines the partial drivers wrote (TESSEL_BUSIFCFG_PARTIAL_RECORD).
    std::vector<std::string> PartialCalls() const;

private:
    std::filesystem::path dir_;
};

// The system loader, counting what passes through it.
class CountingLoader : public platform::LibraryLoader {
public:
    platform::LibraryHandle Load(const std::string& fileName) override;
    void* FindSymbol(platform::LibraryHandle library, const char* name) override;
    void Unload(platform::LibraryHandle library) override;
    std::string LastError() const override;

    int loads = 0;   // successful loads
    int unloads = 0; // unloads of a handle that was loaded and not yet unloaded
    int strayUnloads = 0;
    std::vector<std::string> symbols;
    std::set<platform::LibraryHandle> open;
};

} // namespace handoff
