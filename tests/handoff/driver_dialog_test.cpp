// The stand-in driver's own dialog and its defaults, reached through the hand-off.
#include "handoff_support.h"
#include "plugin/gpib_intf.h"
#include "support/case_name.h"
#include "support/modal_driver.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

class DriverDialogTest : public ::testing::Test {
protected:
    std::int32_t Run(std::uint32_t key) {
        GpibIntfEnvironment env;
        env.loader = &loader_;
        env.libraryName = BUSIFCFG_DRIVER_PATH;
        env.showMessage = [this](const std::string& text) { messages_.push_back(text); };
        return CfgConfigureGpibIntf(key, env);
    }

    // Key 7 sits at position 1, so a mix-up of key and index shows. The two results differ from
    // each other and from 0, which tells the OK path, the cancel path and the default apart.
    static nlohmann::json TwoNamedInterfaces() {
        return {
            {"interfaces", {{{"name", "GPIB0"}, {"key", 0}}, {{"name", "Bench GPIB"}, {"key", 7}}}},
            {"configureResult", 21},
            {"cancelResult", 22}};
    }

    handoff::DriverScratch driver_;
    handoff::CountingLoader loader_;
    std::vector<std::string> messages_;
};

struct DialogCase {
    const char* name;
    bool showDialog;
    bool dialogOffscreen;
    // The modal driver gives this answer if a dialog appears. The cases that expect no dialog use
    // Cancel, so one shown by mistake would return 22 where 21 is expected.
    QMessageBox::StandardButton answer;
    std::int32_t expectedResult;
    const char* expectedDialog; // as recorded: ok, cancel or none
};

using testsupport::PrintTo;

class DriverDialog : public DriverDialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DriverDialog, AnswerDecidesTheResult) {
    const DialogCase& c = GetParam();
    auto config = TwoNamedInterfaces();
    config["showDialog"] = c.showDialog;
    config["dialogOffscreen"] = c.dialogOffscreen;
    driver_.Configure(config);

    // The watcher must exist before Run, because a modal dialog blocks that call until it is
    // answered.
    testsupport::ModalDriver watch(c.answer);
    EXPECT_EQ(Run(7), c.expectedResult);

    EXPECT_TRUE(messages_.empty());
    const bool shown = std::string(c.expectedDialog) != "none";
    // This has to stop the test on a mismatch, since the checks below index the first entry.
    ASSERT_EQ(watch.seen().size(), shown ? 1u : 0u);
    if (shown) {
        EXPECT_EQ(watch.seen()[0].objectName, "busifcfgDialog");
        EXPECT_TRUE(watch.seen()[0].text.contains("Bench GPIB"));
        EXPECT_TRUE(watch.seen()[0].text.contains("Key 7"));
        EXPECT_EQ(watch.seen()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    const auto calls = driver_.Calls("ConfigureGpibInterface");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["dialog"], c.expectedDialog);
    EXPECT_EQ(calls[0]["name"], "Bench GPIB");
    // The index is the position in the configured list, not the key that was asked for.
    EXPECT_EQ(calls[0]["index"], 1);
    // No library may still be open once the call has returned, whichever way the dialog was
    // answered.
    EXPECT_TRUE(loader_.open.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DriverDialog,
    ::testing::Values(DialogCase{"Ok", true, true, QMessageBox::Ok, 21, "ok"},
                      DialogCase{"Cancel", true, true, QMessageBox::Cancel, 22, "cancel"},
                      DialogCase{"NotOnOffscreenUnlessAsked", true, false, QMessageBox::Cancel, 21,
                                 "none"},
                      DialogCase{"NotWhenNotAsked", false, true, QMessageBox::Cancel, 21, "none"}),
    [](const auto& test) { return std::string(test.param.name); });

// Without a configuration file: GPIB0 with key 0 and GPIB1 with key 1, result 0, and no
// dialog on the offscreen platform.
TEST_F(DriverDialogTest, DefaultsWithoutConfiguration) {
    testos::UnsetEnv("TESSEL_BUSIFCFG_CONFIG");
    testsupport::ModalDriver watch(QMessageBox::Cancel);

    EXPECT_EQ(Run(0), 0);
    EXPECT_EQ(Run(1), 0);
    EXPECT_TRUE(messages_.empty());
    // Key 2 matches neither default interface, so the call fails with one message. The count
    // covers all three calls, and the check before this one showed that the first two added
    // nothing.
    EXPECT_EQ(Run(2), -1);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(watch.seen().empty());
}

// An unreadable configuration makes the enumeration fail.
TEST_F(DriverDialogTest, UnreadableConfigurationFailsTheEnumeration) {
    // The texts range from broken JSON and a wrong top-level type to single values of the wrong
    // type or range. The last key, 4294967296, is one more than 32 unsigned bits can hold.
    for (const char* text :
         {"{", "[]", R"({"interfaces": 3})", R"({"count": -1})",
          R"({"interfaces": [{"bytes": "abc"}]})", R"({"interfaces": [{"key": 4294967296}]})"}) {
        SCOPED_TRACE(text);
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before Run reads it.
        std::ofstream(driver_.dir() / "config.json") << text;
        messages_.clear();
        EXPECT_EQ(Run(0), -1);
        EXPECT_EQ(messages_.size(), 1u);
    }
    // A variable that names a missing file is an error, unlike an unset variable, which selects
    // the defaults.
    testos::SetEnv("TESSEL_BUSIFCFG_CONFIG", (driver_.dir() / "missing.json").string());
    messages_.clear();
    EXPECT_EQ(Run(0), -1);
    EXPECT_EQ(messages_.size(), 1u);
}

} // namespace
