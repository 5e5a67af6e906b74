// Binding VISA: the library by its file name and all ten functions, in their order.
#include "fake_visa.h"
#include "link/session_state.h"

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kTenNames = {
    "viFindRsrc", "viOpen", "viOpenDefaultRM", "viClose", "viGetAttribute",
    "viFindNext", "viIn8",  "viIn16",          "viWrite", "viRead",
};

using Binding = LinkTest;

TEST_F(Binding, LoadsTheNamedLibraryAndLooksUpTheTenNamesInOrder) {
    EXPECT_EQ(CfgVisaLoad(), 0);
    EXPECT_EQ(visa.loads, std::vector<std::string>{kFakeVisaFile});
    EXPECT_EQ(visa.lookups, kTenNames);
    EXPECT_NE(g_hVisaLib, nullptr);
    EXPECT_TRUE(visa.log.empty()) << "binding calls no VISA function";
    CfgCloseInstrument();
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(visa.unloads, 1);
}

TEST_F(Binding, ALibraryThatCannotBeLoadedFailsTheOpenWithoutAMessage) {
    visa.loadFails = true;
    EXPECT_EQ(CfgVisaLoad(), -1);
    EXPECT_TRUE(visa.lookups.empty());
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_TRUE(visa.messages.empty());
    EXPECT_TRUE(visa.log.empty());
    CfgCloseInstrument();
    EXPECT_EQ(visa.unloads, 0);
    // The cause, with the loader's reason, goes to the cause sink at each attempt.
    const std::string cause =
        std::string("cannot load the VISA library libfake-visa.so: ") + FakeVisa::kLoadError;
    EXPECT_EQ(visa.causes, (std::vector<std::string>{cause, cause}));
}

class MissingName : public LinkTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(MissingName, FailsTheBindingAndUnloadsTheLibrary) {
    const std::size_t missing = GetParam();
    visa.missingNames = {kTenNames[missing]};
    ScriptController(ControllerImage());

    EXPECT_EQ(CfgVisaLoad(), -1);
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(visa.unloads, 1);
    // The lookups stop at the missing name.
    const std::vector<std::string> expected(kTenNames.begin(),
                                            kTenNames.begin() + static_cast<long>(missing) + 1);
    EXPECT_EQ(visa.lookups, expected);

    // The open fails with no message of its own and calls nothing, even when the missing
    // function is one the link never calls.
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(visa.unloads, 2);
    EXPECT_TRUE(visa.messages.empty());
    EXPECT_TRUE(visa.log.empty());
    const std::string cause = "the VISA library libfake-visa.so has no " + kTenNames[missing];
    EXPECT_EQ(visa.causes, (std::vector<std::string>{cause, cause}));
}

INSTANTIATE_TEST_SUITE_P(EachOfTheTen, MissingName, ::testing::Range<std::size_t>(0, 10),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return kTenNames[param.param];
                         });

// Without a cause sink of its own the link writes one line to standard error, prefixed with
// the module's name.
TEST_F(Binding, WithoutACauseSinkTheCauseGoesToStandardError) {
    CfgLinkEnvironment environment = visa.Environment();
    environment.reportCause = nullptr;
    CfgSetLinkEnvironment(environment);
    visa.loadFails = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CfgVisaLoad(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("qxgpibconf: cannot load the VISA library libfake-visa.so: ") +
                  FakeVisa::kLoadError + "\n");
}

TEST_F(Binding, OnlyTheFiveCalledFunctionsAreEverCalled) {
    ScriptController(ControllerImage());
    ASSERT_NE(Open(), nullptr);
    g_pWorkingCfg->gpibPrimaryAddr = 3;
    ASSERT_TRUE(CfgWriteConfig(g_pWorkingCfg));
    CfgCloseInstrument();
    for (const char* unused : {"viFindRsrc", "viGetAttribute", "viFindNext", "viIn8", "viIn16"}) {
        for (const std::string& line : visa.log) {
            EXPECT_NE(line.rfind(unused, 0), 0U) << unused << " was called";
        }
    }
}

} // namespace
