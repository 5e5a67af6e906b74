// The module's exported ConfigureGpibIntf with the stand-in driver on the library path.
#include "handoff_support.h"
#include "module_support.h"
#include "support/case_name.h"
#include "support/modal_driver.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using handoff::MakeEntry;

// A bare file name, so the system searches the library path for it.
constexpr const char kDriver[] = "libbusifcfg.so";

// The module itself stays loaded across tests, while the driver must be gone after each call. The
// residency checks therefore ask about the driver only.
class ModuleHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        configure_ = handoff::ModuleConfigureGpibIntf();
        // A fatal failure in SetUp keeps the test body from running, so Call never goes through a
        // null pointer.
        ASSERT_NE(configure_, nullptr);
    }

    // The second and third arguments are passed on as given; the tests expect them to have no
    // influence on the outcome.
    std::int32_t Call(std::uint32_t key, std::uint32_t ignored1 = 0, std::uint32_t ignored2 = 0) {
        return configure_(key, ignored1, ignored2);
    }

    ConfigureGpibIntfFn configure_ = nullptr;
    handoff::DriverScratch driver_;
};

TEST_F(ModuleHandOff, PassesTheMatchingEntryWhateverTheOtherArguments) {
    // Key 1 appears at indexes 1 and 2, so the calls below also show that the module takes the
    // lower index.
    const std::vector<handoff::EntryBytes> entries = {MakeEntry(0, 0), MakeEntry(1, 1),
                                                      MakeEntry(2, 1), MakeEntry(3, 2)};
    auto config = handoff::DriverConfig(entries);
    config["configureResult"] = 4321;
    driver_.Configure(config);

    const std::pair<std::uint32_t, std::uint32_t> ignored[] = {
        {0, 0}, {1, 1}, {0xffffffff, 7}, {123, 0xdeadbeef}};
    for (const auto& [first, second] : ignored) {
        SCOPED_TRACE(std::to_string(first) + ", " + std::to_string(second));
        // A new watch for each round, so a box shown in one round is reported under that round's
        // arguments.
        testsupport::ModalDriver watch;
        EXPECT_EQ(Call(1, first, second), 4321);
        EXPECT_TRUE(watch.seen().empty());
        EXPECT_FALSE(testos::LibraryResident(kDriver));
    }
    const auto calls = driver_.Calls("ConfigureGpibInterface");
    // The record grows over the whole loop, so it must hold one call for each of the four argument
    // pairs, and each must carry the same entry.
    ASSERT_EQ(calls.size(), std::size(ignored));
    for (const auto& call : calls) {
        EXPECT_EQ(call["index"], 1);
        EXPECT_EQ(call["entry"], handoff::Hex(entries[1]));
    }
}

TEST_F(ModuleHandOff, ReturnsTheDriverResultUnchanged) {
    auto config = handoff::DriverConfig({MakeEntry(0, 5)});
    for (std::int32_t result : {12345, -7, -1, 0}) {
        config["configureResult"] = result;
        // Writing the configuration again replaces the file, so each round has its own result. For
        // -1 the return value equals that of a failure, and only the absence of a message box
        // tells them apart.
        driver_.Configure(config);
        testsupport::ModalDriver watch;
        EXPECT_EQ(Call(5), result);
        EXPECT_TRUE(watch.seen().empty());
    }
}

struct ModuleFailureCase {
    const char* name;
    std::vector<std::uint32_t> keys;
    std::optional<std::uint32_t> count;
    std::int32_t enumerateResult;
    std::uint32_t interfaceKey;
    // Unlike a prefix, this is the whole text after the program name, up to the end of the line.
    const char* cause; // the line on standard error
};

using testsupport::PrintTo;

class ModuleFailure : public ModuleHandOff,
                      public ::testing::WithParamInterface<ModuleFailureCase> {};

TEST_P(ModuleFailure, ShowsTheModuleMessageBoxOnce) {
    const ModuleFailureCase& c = GetParam();
    std::vector<handoff::EntryBytes> entries;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
        entries.push_back(MakeEntry(i, c.keys[i]));
    }
    auto config = handoff::DriverConfig(entries);
    if (c.count) {
        config["count"] = *c.count;
    }
    config["enumerateResult"] = c.enumerateResult;
    driver_.Configure(config);

    // A modal box holds up the call until it is answered, so the watch has to be in place before
    // Call.
    testsupport::ModalDriver watch;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Call(c.interfaceKey), -1);
    // Ends the capture as well, so the checks that follow write to the real standard error again.
    const std::string said = testing::internal::GetCapturedStderr();

    // The cause, which the message does not tell, for a person at a terminal.
    // (The toolkit may add lines of its own.)
    const std::string line = std::string("qxgpibconf: ") + c.cause + "\n";
    // The newline is part of the search. For CountZero it rules out the longer wording that ends
    // with a key.
    EXPECT_NE(said.find(line), std::string::npos) << said;
    // The first and the last occurrence are at the same place, so the module wrote exactly one
    // such line.
    EXPECT_EQ(said.find("qxgpibconf:"), said.rfind("qxgpibconf:")) << said;
    // Has to stop the test on failure, because the next line takes the first element.
    ASSERT_EQ(watch.seen().size(), 1u);
    const auto& box = watch.seen()[0];
    EXPECT_EQ(box.title, "QLN");
    EXPECT_EQ(box.text, handoff::kFailureText);
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // Each of these cases gets as far as the enumeration and fails on its outcome, before an entry
    // is handed over.
    EXPECT_EQ(driver_.Calls("EnumerateGpibInterfaces").size(), 1u);
    EXPECT_TRUE(driver_.Calls("ConfigureGpibInterface").empty());
    EXPECT_FALSE(testos::LibraryResident(kDriver));
}

// Key 1 exists in EnumerationZero, so the failure comes from the result 0 alone. CountZero has two
// entries but reports none, and NoMatchingKey asks for key 2 among 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Steps, ModuleFailure,
    ::testing::Values(ModuleFailureCase{"EnumerationZero",
                                        {0, 1},
                                        {},
                                        0,
                                        1,
                                        "EnumerateGpibInterfaces of libbusifcfg.so "
                                        "reported a failure"},
                      ModuleFailureCase{
                          "CountZero", {0, 1}, 0u, 1, 0, "libbusifcfg.so knows no GPIB interface"},
                      ModuleFailureCase{"NoMatchingKey",
                                        {0, 1},
                                        {},
                                        1,
                                        2,
                                        "libbusifcfg.so knows no GPIB interface with "
                                        "the key 2"}),
    [](const auto& test) { return std::string(test.param.name); });

// What `quillon gpib-intf KEY` shows: the driver's own dialog, whose answer comes back.
TEST_F(ModuleHandOff, DriverDialogAnswerComesBack) {
    // These entries are described by name and key instead of by bytes, so that the dialog has a
    // name to show. The two results differ, which lets the return value tell the answers apart.
    driver_.Configure(
        {{"interfaces", {{{"name", "GPIB0"}, {"key", 0}}, {{"name", "GPIB1"}, {"key", 1}}}},
         {"showDialog", true},
         {"dialogOffscreen", true},
         {"configureResult", 0},
         {"cancelResult", 1}});
    const std::pair<QMessageBox::StandardButton, std::int32_t> answers[] = {
        {QMessageBox::Ok, 0}, {QMessageBox::Cancel, 1}};
    // Ok must bring back configureResult, 0, and Cancel must bring back cancelResult, 1. Neither
    // is a failure of the hand-off, so the single window seen is the driver's dialog and no
    // message box follows.
    for (const auto& [answer, expected] : answers) {
        testsupport::ModalDriver watch(answer);
        EXPECT_EQ(Call(1), expected);
        ASSERT_EQ(watch.seen().size(), 1u);
        EXPECT_EQ(watch.seen()[0].objectName, "busifcfgDialog");
        // The name belongs to key 1, so its presence shows that the chosen entry reached the
        // dialog.
        EXPECT_TRUE(watch.seen()[0].text.contains("GPIB1"));
    }
    EXPECT_FALSE(testos::LibraryResident(kDriver));
}

} // namespace
