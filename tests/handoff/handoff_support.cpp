/*
 * Supplies the test side of the driver hand-off: entries go out as hex in a JSON file, and the
 * calls the driver records come back as one JSON object per line. The scratch folder ties the two
 * together through environment variables, so it must exist before a driver is used, and Configure
 * must run before a call that depends on its settings. The counting loader forwards to the system
 * loader and keeps the set of open handles, from which it judges each unload.
 */
#include "handoff_support.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace handoff {

EntryBytes MakeEntry(std::size_t index, std::uint32_t key, unsigned salt) {
    EntryBytes bytes{};
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        // The cast keeps the low eight bits. Byte 2 of entry 1 with salt 1 is 14 + 13 + 101 + 1 =
        // 129, or 0x81.
        bytes[j] = static_cast<unsigned char>(j * 7 + index * 13 + std::size_t{salt} * 101 + 1);
    }
    // Overwrites filler bytes 256 to 259 with the key in the machine's own byte order.
    std::memcpy(bytes.data() + 256, &key, sizeof key);
    return bytes;
}

std::string Hex(const EntryBytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0f]);
    }
    return hex;
}

nlohmann::json DriverConfig(const std::vector<EntryBytes>& entries) {
    nlohmann::json interfaces = nlohmann::json::array();
    for (const auto& entry : entries) {
        interfaces.push_back({{"bytes", Hex(entry)}});
    }
    return {{"interfaces", interfaces}, {"showDialog", false}};
}

DriverScratch::DriverScratch() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "handoff-" + std::to_string(testos::ProcessId());
    if (test != nullptr) {
        name += std::string("-") + test->test_suite_name() + "-" + test->name();
    }
    // Parameterized tests have slashes in their names, which would otherwise create nested
    // folders.
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    testos::SetEnv("TESSEL_BUSIFCFG_CONFIG", (dir_ / "config.json").string());
    testos::SetEnv("TESSEL_BUSIFCFG_PARTIAL_RECORD", (dir_ / "partial.txt").string());
}

DriverScratch::~DriverScratch() {
    testos::UnsetEnv("TESSEL_BUSIFCFG_CONFIG");
    testos::UnsetEnv("TESSEL_BUSIFCFG_PARTIAL_RECORD");
    std::error_code ignored;
    // The error_code overload does not report a failed removal by throwing, which matters in a
    // destructor.
    std::filesystem::remove_all(dir_, ignored);
}

void DriverScratch::Configure(nlohmann::json config) const {
    config["record"] = recordPath();
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // driver reads it.
    std::ofstream(dir_ / "config.json") << config.dump();
}

std::vector<nlohmann::json> DriverScratch::Calls(const std::string& function) const {
    std::vector<nlohmann::json> calls;
    std::ifstream file(recordPath());
    for (std::string line; std::getline(file, line);) {
        auto call = nlohmann::json::parse(line);
        if (call.value("function", "") == function) {
            calls.push_back(call);
        }
    }
    return calls;
}

std::vector<std::string> DriverScratch::PartialCalls() const {
    std::vector<std::string> lines;
    std::ifstream file(dir_ / "partial.txt");
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

platform::LibraryHandle CountingLoader::Load(const std::string& fileName) {
    platform::LibraryHandle handle = platform::SystemLibraryLoader().Load(fileName);
    if (handle != nullptr) {
        ++loads;
        open.insert(handle);
    }
    return handle;
}

std::string CountingLoader::LastError() const {
    return platform::SystemLibraryLoader().LastError();
}

void* CountingLoader::FindSymbol(platform::LibraryHandle library, const char* name) {
    symbols.emplace_back(name);
    return platform::SystemLibraryLoader().FindSymbol(library, name);
}

void CountingLoader::Unload(platform::LibraryHandle library) {
    // erase returns 1 only for a handle still open; any other is counted and not passed to the
    // system.
    if (open.erase(library) == 1) {
        ++unloads;
        platform::SystemLibraryLoader().Unload(library);
    } else {
        ++strayUnloads;
    }
}

} // namespace handoff
