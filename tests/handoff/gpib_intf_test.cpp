// The hand-off through the system loader and the built stand-in driver library.
#include "handoff_support.h"
#include "platform/gpib_driver.h"
#include "plugin/gpib_intf.h"
#include "support/case_name.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using handoff::EntryBytes;
using handoff::MakeEntry;

// The one text shown to the user whatever step failed; the particular reason goes to reportCause
// instead. The tests compare it in full.
constexpr const char kFailure[] =
    "Quillon could not run the configuration utility for this device.";

// Makes the next allocation of a table fail.
std::atomic<bool> g_failTableAllocation{false};

// Run connects the loader and both text lists to the code under test, and the tests then read them
// beside the driver's own record. Counts and texts add up over several runs within one test, while
// each test starts with a fresh fixture.
class HandOffTest : public ::testing::Test {
protected:
    // Returns what the hand-off returns. The environment lives for this call only, but it points
    // at the fixture's loader and lists, so what it collected can be checked afterwards.
    std::int32_t Run(std::uint32_t key, const std::string& library = BUSIFCFG_DRIVER_PATH) {
        GpibIntfEnvironment env;
        env.loader = &loader_;
        env.libraryName = library;
        env.showMessage = [this](const std::string& text) { messages_.push_back(text); };
        env.reportCause = [this](const std::string& text) { causes_.push_back(text); };
        return CfgConfigureGpibIntf(key, env);
    }

    // Whatever happened, everything loaded was unloaded exactly once and is gone.
    void ExpectNothingLeft(const std::string& library = BUSIFCFG_DRIVER_PATH) {
        // Only successful loads are counted, so a library that could not be loaded passes with
        // zero loads and zero unloads.
        EXPECT_TRUE(loader_.open.empty());
        EXPECT_EQ(loader_.unloads, loader_.loads);
        EXPECT_EQ(loader_.strayUnloads, 0);
        EXPECT_FALSE(testos::LibraryResident(library));
    }

    handoff::DriverScratch driver_;
    handoff::CountingLoader loader_;
    std::vector<std::string> messages_;
    std::vector<std::string> causes_;
};

// Builds one entry per key, in table order. Index and salt both go into the bytes, so two entries
// with equal keys can still be told apart.
std::vector<EntryBytes> Entries(const std::vector<std::uint32_t>& keys, unsigned salt = 0) {
    std::vector<EntryBytes> entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        entries.push_back(MakeEntry(i, keys[i], salt));
    }
    return entries;
}

// 100 entries with keys 1000 + index, except the ones given.
std::vector<std::uint32_t>
FullTable(const std::vector<std::pair<std::size_t, std::uint32_t>>& set = {}) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < 100; ++i) {
        keys.push_back(1000 + i);
    }
    // Replaces keys in place without a bounds check, so an index must be below 100. With {99, 42}
    // the last key, 1099, becomes 42.
    for (const auto& [index, key] : set) {
        keys[index] = key;
    }
    return keys;
}

// count is what the driver reports and may differ from the number of keys, as for a count beyond
// the table. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct SelectionCase {
    const char* name;
    std::vector<std::uint32_t> keys;
    std::optional<std::uint32_t> count; // default: the number of keys
    std::uint32_t interfaceKey;
    std::size_t expectedIndex;
};

using testsupport::PrintTo;

class EntrySelection : public HandOffTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(EntrySelection, PassesTheEntryAtItsPlaceInTheTable) {
    const SelectionCase& c = GetParam();
    const auto entries = Entries(c.keys, static_cast<unsigned>(c.expectedIndex));
    auto config = handoff::DriverConfig(entries);
    if (c.count) {
        config["count"] = *c.count;
    }
    // Gives each expected index a result of its own, for example 599 for index 99, so a fixed
    // return value could not pass.
    const std::int32_t configured = 500 + static_cast<std::int32_t>(c.expectedIndex);
    config["configureResult"] = configured;
    driver_.Configure(config);

    EXPECT_EQ(Run(c.interfaceKey), configured);

    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(driver_.Calls("EnumerateGpibInterfaces").size(), 1u);
    const auto calls = driver_.Calls("ConfigureGpibInterface");
    // An ASSERT, because calls[0] is read below and needs a recorded call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["index"], c.expectedIndex);
    EXPECT_EQ(calls[0]["key"], c.interfaceKey);
    // Compares all 268 bytes, not just the key. In LowerIndexOfEqualKeys, entries 1 and 2 both
    // have key 7, and only their other bytes show which one was passed.
    EXPECT_EQ(calls[0]["entry"], handoff::Hex(entries[c.expectedIndex]));
    EXPECT_EQ(loader_.loads, 1);
    // Each function is looked up once, in this order.
    EXPECT_EQ(loader_.symbols,
              (std::vector<std::string>{"EnumerateGpibInterfaces", "ConfigureGpibInterface"}));
    ExpectNothingLeft();
}

// Where keys repeat, the lowest index wins: 98 rather than 99 in the last case. Counts of 101, 150
// and 0xffffffff exceed the 100 entries, yet a key inside the table must still be found. WidestKey
// has keys with the top bit set, which must survive as unsigned values.
INSTANTIATE_TEST_SUITE_P(
    Keys, EntrySelection,
    ::testing::Values(
        SelectionCase{"FirstOfThree", {0, 1, 2}, {}, 0, 0},
        SelectionCase{"SecondOfThree", {0, 1, 2}, {}, 1, 1},
        SelectionCase{"LastOfThree", {0, 1, 2}, {}, 2, 2},
        SelectionCase{"LowerIndexOfEqualKeys", {4, 7, 7, 9}, {}, 7, 1},
        SelectionCase{"FirstOfAllEqualKeys", {3, 3, 3}, {}, 3, 0},
        SelectionCase{"WidestKey", {0x7fffffff, 0x80000000, 0xffffffff}, {}, 0xffffffff, 2},
        SelectionCase{"LastEntryOfFullTable", FullTable({{99, 42}}), {}, 42, 99},
        SelectionCase{"CountAboveTableFindsEntry99", FullTable({{99, 42}}), 101, 42, 99},
        SelectionCase{"HugeCountFindsEntry99", FullTable({{99, 42}}), 0xffffffff, 42, 99},
        SelectionCase{"EqualKeysAt98And99", FullTable({{98, 42}, {99, 42}}), 150, 42, 98}),
    [](const auto& test) { return std::string(test.param.name); });

class ResultPassing : public HandOffTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ResultPassing, ReturnsTheConfigurationResultUnchanged) {
    auto config = handoff::DriverConfig(Entries({0, 1}));
    config["configureResult"] = GetParam();
    driver_.Configure(config);

    EXPECT_EQ(Run(1), GetParam());

    // Even a result of -1 is the driver's own, not a failure of the hand-off.
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(driver_.Calls("ConfigureGpibInterface").size(), 1u);
    ExpectNothingLeft();
}

// -1 is also what a failed hand-off returns, so only the absence of a message tells the two apart.
// The two limits show that the full 32-bit range comes through.
INSTANTIATE_TEST_SUITE_P(Values, ResultPassing,
                         ::testing::Values(0, 1, 12345, -7, -1,
                                           std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));

// An enumerateResult of 0 stands for a failed enumeration; the cases that should get past that
// step use 1. cause is compared as a prefix, so it may stop before wording that differs between
// systems.
struct FailureCase {
    const char* name;
    const char* library; // nullptr: the stand-in driver
    std::vector<std::uint32_t> keys;
    std::optional<std::uint32_t> count;
    std::int32_t enumerateResult;
    std::uint32_t interfaceKey;
    const char* cause; // how the cause told begins
};

class Failure : public HandOffTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, ShowsTheMessageOnceAndLeavesNothingLoaded) {
    const FailureCase& c = GetParam();
    const std::string library =
        c.library != nullptr ? std::string(c.library) : std::string(BUSIFCFG_DRIVER_PATH);
    auto config = handoff::DriverConfig(Entries(c.keys));
    if (c.count) {
        config["count"] = *c.count;
    }
    config["enumerateResult"] = c.enumerateResult;
    // Would come back in place of -1 if the configuration function were called after all.
    config["configureResult"] = 77;
    driver_.Configure(config);

    EXPECT_EQ(Run(c.interfaceKey, library), -1);

    EXPECT_EQ(messages_, std::vector<std::string>{kFailure});
    ASSERT_EQ(causes_.size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the expected cause.
    EXPECT_EQ(causes_[0].rfind(c.cause, 0), 0u) << causes_[0];
    EXPECT_EQ(causes_[0].find('\n'), std::string::npos);
    EXPECT_TRUE(driver_.Calls("ConfigureGpibInterface").empty());
    ExpectNothingLeft(library);
}

// The cases follow the steps of the hand-off: load, look up, enumerate, search. In KeyBeyondCount
// the key 2 sits at index 2, but the driver reports two entries, so it must not be found. In
// KeyOnlyBeyondTable the count is 1000 while the table ends at index 99 with key 1099, so the
// search for 5000 has to stop there.
INSTANTIATE_TEST_SUITE_P(
    Steps, Failure,
    ::testing::Values(
        FailureCase{"LibraryMissing",
                    "/nonexistent/libbusifcfg.so",
                    {0},
                    {},
                    1,
                    0,
                    // The loader's own reason follows; each system words it its own way.
                    "cannot load the GPIB driver configuration library "
                    "/nonexistent/libbusifcfg.so: "},
        FailureCase{"EnumerateMissing",
                    BUSIFCFG_WITHOUT_ENUMERATE_PATH,
                    {0},
                    {},
                    1,
                    0,
                    "the GPIB driver configuration library " BUSIFCFG_WITHOUT_ENUMERATE_PATH
                    " has no EnumerateGpibInterfaces"},
        FailureCase{"ConfigureMissing",
                    BUSIFCFG_WITHOUT_CONFIGURE_PATH,
                    {0},
                    {},
                    1,
                    0,
                    "the GPIB driver configuration library " BUSIFCFG_WITHOUT_CONFIGURE_PATH
                    " has no ConfigureGpibInterface"},
        FailureCase{"EnumerationZero",
                    nullptr,
                    {0, 1},
                    {},
                    0,
                    1,
                    "EnumerateGpibInterfaces of " BUSIFCFG_DRIVER_PATH " reported a failure"},
        FailureCase{"CountZero",
                    nullptr,
                    {0, 1},
                    0u,
                    1,
                    0,
                    BUSIFCFG_DRIVER_PATH " knows no GPIB interface"},
        FailureCase{"NoMatchingKey",
                    nullptr,
                    {0, 1, 2},
                    {},
                    1,
                    3,
                    BUSIFCFG_DRIVER_PATH " knows no GPIB interface with the key 3"},
        FailureCase{"KeyBeyondCount",
                    nullptr,
                    {0, 1, 2},
                    2u,
                    1,
                    2,
                    BUSIFCFG_DRIVER_PATH " knows no GPIB interface with the key 2"},
        FailureCase{"KeyOnlyBeyondTable", nullptr, FullTable(), 1000u, 1, 5000,
                    BUSIFCFG_DRIVER_PATH " knows no GPIB interface with the key 5000"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(HandOffTest, MissingFunctionIsFoundOutBeforeAnythingIsCalled) {
    EXPECT_EQ(Run(0, BUSIFCFG_WITHOUT_CONFIGURE_PATH), -1);
    EXPECT_EQ(Run(0, BUSIFCFG_WITHOUT_ENUMERATE_PATH), -1);

    // Each partial library lacks one function, and neither wrote a call. Both lookups therefore
    // have to succeed before the enumeration starts.
    EXPECT_TRUE(driver_.PartialCalls().empty());
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(loader_.loads, 2);
    ExpectNothingLeft(BUSIFCFG_WITHOUT_CONFIGURE_PATH);
    ExpectNothingLeft(BUSIFCFG_WITHOUT_ENUMERATE_PATH);
}

TEST_F(HandOffTest, TableThatCannotBeAllocatedIsAFailure) {
    driver_.Configure(handoff::DriverConfig(Entries({0})));

    // Armed only after the driver is configured, right before the run it is meant for.
    g_failTableAllocation = true;
    const std::int32_t result = Run(0);
    // Reads and clears the flag in one step, before any check, so it cannot stay set for a later
    // test.
    const bool stillArmed = g_failTableAllocation.exchange(false);

    EXPECT_FALSE(stillArmed); // the table was asked for
    EXPECT_EQ(result, -1);
    EXPECT_EQ(messages_, std::vector<std::string>{kFailure});
    // The table is allocated before the driver is asked to fill it, but after the library is
    // loaded, so this path has to unload too.
    EXPECT_TRUE(driver_.Calls("EnumerateGpibInterfaces").empty());
    EXPECT_EQ(loader_.loads, 1);
    ExpectNothingLeft();
}

// The middle call asks for key 99, which no entry has. It adds a load and the single message but
// no configuration call, and the third call works as if it had not happened.
TEST_F(HandOffTest, EachCallLoadsAndUnloadsAgain) {
    auto config = handoff::DriverConfig(Entries({10, 11}));
    config["configureResult"] = 3;
    driver_.Configure(config);

    EXPECT_EQ(Run(11), 3);
    EXPECT_EQ(Run(99), -1);
    EXPECT_EQ(Run(10), 3);

    EXPECT_EQ(loader_.loads, 3);
    EXPECT_EQ(messages_.size(), 1u);
    const auto calls = driver_.Calls("ConfigureGpibInterface");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["index"], 1);
    EXPECT_EQ(calls[1]["index"], 0);
    ExpectNothingLeft();
}

} // namespace

// The table is the only array allocated without throwing here; failing it on request leaves
// every other allocation alone.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    // The size is tested first, so an allocation of another size leaves the flag set. The exchange
    // then clears it, which makes exactly one table allocation fail.
    if (size == platform::GpibInterfaceTable::kSize && g_failTableAllocation.exchange(false)) {
        return nullptr;
    }
    // This form must report failure as a null pointer; an exception leaving a noexcept function
    // would end the program. Since the memory comes from the ordinary array new, the ordinary
    // array delete fits it.
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
