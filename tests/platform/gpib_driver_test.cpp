// The GPIB driver library's table of interfaces, read through a loader of the test's own: what
// the window lists and what the hand-off searches.
#include "platform/gpib_driver.h"
#include "platform/library.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::PrintTo;

// What the fake library's enumeration writes: each entry's name and key, then the count.
struct Written {
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    std::uint32_t count = 0;
};
Written g_written;
int g_enumerations = 0;

void WriteUint32(unsigned char* at, std::uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}

// Writes the table as the driver library lays it out, independent of the reader's
// constants: 268-byte entries, the name at 0, the key at 256, the count at 26800.
std::int32_t Enumerate(void* table) {
    ++g_enumerations;
    auto* bytes = static_cast<unsigned char*>(table);
    for (std::size_t i = 0; i < g_written.entries.size(); ++i) {
        const auto& [name, key] = g_written.entries[i];
        std::memcpy(bytes + i * 268, name.data(), name.size());
        WriteUint32(bytes + i * 268 + 256, key);
    }
    WriteUint32(bytes + 26800, g_written.count);
    return 1;
}

std::int32_t EnumerateFails(void* /*table*/) {
    ++g_enumerations;
    return 0;
}

std::int32_t Configure(void* /*entry*/) {
    return 0;
}

// Loads any name but "absent.so", whose reason it gives; its library has the functions the
// test puts in symbols.
class FakeLoader final : public platform::LibraryLoader {
public:
    platform::LibraryHandle Load(const std::string& fileName) override {
        if (fileName == "absent.so") {
            lastError_ = "absent.so: cannot open shared object file";
            return nullptr;
        }
        ++loaded;
        lastError_.clear();
        return this;
    }
    void* FindSymbol(platform::LibraryHandle /*library*/, const char* name) override {
        ++lookups[name];
        const auto found = symbols.find(name);
        return found == symbols.end() ? nullptr : found->second;
    }
    void Unload(platform::LibraryHandle /*library*/) override { --loaded; }
    std::string LastError() const override { return lastError_; }

    std::map<std::string, void*> symbols;
    std::map<std::string, int> lookups;
    int loaded = 0;

private:
    std::string lastError_;
};

class GpibInterfaceTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_written = {};
        g_enumerations = 0;
        loader_.symbols = {{"EnumerateGpibInterfaces", reinterpret_cast<void*>(&Enumerate)},
                           {"ConfigureGpibInterface", reinterpret_cast<void*>(&Configure)}};
    }
    void TearDown() override { EXPECT_EQ(loader_.loaded, 0) << "a library left loaded"; }

    // Reads the table of "driver.so" (or fileName); the cause, empty on success.
    std::string Read(platform::GpibInterfaceTable& table, const std::string& fileName = "driver.so",
                     std::initializer_list<platform::GpibDriverFunction> alsoNeeded = {}) {
        const platform::LoadedLibrary library(loader_, fileName);
        return table.Read(library, fileName, alsoNeeded);
    }

    FakeLoader loader_;
};

TEST_F(GpibInterfaceTableTest, ReadsNamesAndKeysInTableOrder) {
    const std::string longest(256, 'n'); // no zero byte before the key
    g_written = {{{"GPIB0", 7}, {longest, 0xFFFFFFFFu}, {"", 0}}, 3};
    platform::GpibInterfaceTable table;
    ASSERT_EQ(Read(table), "");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table.Name(0), "GPIB0");
    EXPECT_EQ(table.Key(0), 7u);
    EXPECT_EQ(table.Name(1), longest);
    EXPECT_EQ(table.Key(1), 0xFFFFFFFFu);
    EXPECT_EQ(table.Name(2), "");
    EXPECT_EQ(g_enumerations, 1);
    EXPECT_EQ(loader_.lookups["EnumerateGpibInterfaces"], 1);
}

struct CountCase {
    const char* name;
    std::uint32_t written;
    std::size_t entries;
};

class CountTest : public GpibInterfaceTableTest, public ::testing::WithParamInterface<CountCase> {};

// The count is the library's; the entries looked at never go past the table's hundredth.
TEST_P(CountTest, EntriesStopAtTheCountOrTheTablesEnd) {
    g_written.count = GetParam().written;
    platform::GpibInterfaceTable table;
    ASSERT_EQ(Read(table), "");
    EXPECT_EQ(table.count(), GetParam().written);
    EXPECT_EQ(table.size(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountTest,
                         ::testing::Values(CountCase{"None", 0, 0}, CountCase{"One", 1, 1},
                                           CountCase{"Full", 100, 100},
                                           CountCase{"OneAbove", 101, 100},
                                           CountCase{"Widest", 0xFFFFFFFFu, 100}),
                         ::testing::PrintToStringParamName());

TEST_F(GpibInterfaceTableTest, FindsTheFirstEntryWithTheKeyAtItsPlace) {
    g_written.count = 100;
    for (std::uint32_t i = 0; i < 100; ++i) {
        g_written.entries.emplace_back("GPIB" + std::to_string(i), i < 98 ? i : 98);
    }
    platform::GpibInterfaceTable table;
    ASSERT_EQ(Read(table), "");
    const unsigned char* first = table.Find(0);
    ASSERT_NE(first, nullptr);
    // Keys 98 at entries 98 and 99: the first of them.
    const unsigned char* equal = table.Find(98);
    ASSERT_NE(equal, nullptr);
    EXPECT_EQ(equal - first, 98 * 268);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(equal)), "GPIB98");
    EXPECT_EQ(table.Find(99), nullptr);
}

TEST_F(GpibInterfaceTableTest, AnEntryPastTheCountIsNotFound) {
    g_written = {{{"GPIB0", 1}, {"GPIB1", 2}}, 1};
    platform::GpibInterfaceTable table;
    ASSERT_EQ(Read(table), "");
    EXPECT_NE(table.Find(1), nullptr);
    EXPECT_EQ(table.Find(2), nullptr);
}

struct FailureCase {
    const char* name;
    const char* fileName;
    const char* withoutFunction; // removed from the library, or null
    bool enumerationFails;
    bool configureNeeded;
    const char* cause;
    int enumerations;
};

class FailureTest : public GpibInterfaceTableTest,
                    public ::testing::WithParamInterface<FailureCase> {};

// Each failure says its cause and leaves an empty table; nothing is called before every
// function needed has been found.
TEST_P(FailureTest, SaysItsCauseAndLeavesNothingToRead) {
    const FailureCase& c = GetParam();
    if (c.withoutFunction != nullptr) {
        loader_.symbols.erase(c.withoutFunction);
    }
    if (c.enumerationFails) {
        loader_.symbols["EnumerateGpibInterfaces"] = reinterpret_cast<void*>(&EnumerateFails);
    }
    g_written = {{{"GPIB0", 0}}, 1};
    void* configure = nullptr;
    platform::GpibInterfaceTable table;
    const std::string cause =
        c.configureNeeded ? Read(table, c.fileName, {{"ConfigureGpibInterface", &configure}})
                          : Read(table, c.fileName);
    EXPECT_EQ(cause, c.cause);
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(g_enumerations, c.enumerations);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureTest,
    ::testing::Values(
        FailureCase{"NotLoaded", "absent.so", nullptr, false, false,
                    "cannot load the GPIB driver configuration library absent.so: absent.so: "
                    "cannot open shared object file",
                    0},
        FailureCase{"NoEnumeration", "driver.so", "EnumerateGpibInterfaces", false, true,
                    "the GPIB driver configuration library driver.so has no "
                    "EnumerateGpibInterfaces",
                    0},
        FailureCase{"NoFunctionTheCallerNeeds", "driver.so", "ConfigureGpibInterface", false, true,
                    "the GPIB driver configuration library driver.so has no "
                    "ConfigureGpibInterface",
                    0},
        FailureCase{"EnumerationFails", "driver.so", nullptr, true, false,
                    "EnumerateGpibInterfaces of driver.so reported a failure", 1}),
    ::testing::PrintToStringParamName());

TEST_F(GpibInterfaceTableTest, GivesTheFunctionsTheCallerNeedsFoundOnce) {
    g_written.count = 1;
    void* configure = nullptr;
    platform::GpibInterfaceTable table;
    ASSERT_EQ(Read(table, "driver.so", {{"ConfigureGpibInterface", &configure}}), "");
    EXPECT_EQ(configure, reinterpret_cast<void*>(&Configure));
    EXPECT_EQ(loader_.lookups["ConfigureGpibInterface"], 1);
    EXPECT_EQ(loader_.lookups["EnumerateGpibInterfaces"], 1);
}

TEST(LoadedLibraryTest, UsesTheLoaderItIsGivenAndKeepsItsReason) {
    FakeLoader loader;
    {
        const platform::LoadedLibrary library(loader, "driver.so");
        EXPECT_NE(library.handle(), nullptr);
        EXPECT_EQ(library.error(), "");
        EXPECT_EQ(loader.loaded, 1);
    }
    EXPECT_EQ(loader.loaded, 0) << "unloaded through the same loader";
    const platform::LoadedLibrary absent(loader, "absent.so");
    EXPECT_EQ(absent.handle(), nullptr);
    // The reason of its own load, whatever the loader is asked later.
    const platform::LoadedLibrary other(loader, "other.so");
    EXPECT_EQ(absent.error(), "absent.so: cannot open shared object file");
}

} // namespace
