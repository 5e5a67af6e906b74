// Whatever throws while a session opens, the call ends as a failed open does: -1, the
// controller out of configuration mode exactly when it was put into it, VISA unloaded. The
// session runs on the built simulated controller, bound by its file name as in production;
// the throw comes from the message sink, at each message the open step can show.
#include "../support/sim_session.h"

#include "framework/message_box.h"
#include "link/session_state.h"
#include "plugin/configure_session.h"
#include "session/session.h"
#include "support/case_name.h"

#include <QString>

#include <algorithm>
#include <new>
#include <string>

namespace {

struct OpenFailure {
    const char* name;
    nlohmann::json controller; // the controller's keys that make the open step fail there
    nlohmann::json top;        // top-level keys of the simulator's configuration
    bool entersConfigurationMode;
};

using testsupport::PrintTo;

class OpenStepThrows : public testing::TestWithParam<OpenFailure> {};

TEST_P(OpenStepThrows, EndsTheCallAsAFailedOpen) {
    const OpenFailure& c = GetParam();
    SimulatedController sim(c.controller, c.top);
    int messages = 0;
    fw::SetMessageObserver([&](const QString&) -> bool {
        // The first message is the link's own; building it is where memory ran out.
        if (++messages == 1) {
            throw std::bad_alloc();
        }
        return true;
    });

    EXPECT_EQ(CfgRunConfigurationSession(0x0007, 6), -1);
    fw::SetMessageObserver({});

    // The link's message threw, then the general message was still shown.
    EXPECT_EQ(messages, 2);
    EXPECT_FALSE(testos::LibraryResident(TESSEL_VISA_LIBRARY));
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(g_pWorkingCfg, nullptr);
    EXPECT_EQ(g_pReferenceCfg, nullptr);
    EXPECT_EQ(g_pScratchCfg, nullptr);
    EXPECT_EQ(g_wConfigMode, 0);
    const auto writes = sim.Writes();
    const auto count = [&](const char* bytes) {
        return std::count(writes.begin(), writes.end(), std::string(bytes));
    };
    const int expected = c.entersConfigurationMode ? 1 : 0;
    EXPECT_EQ(count(SimulatedController::kConf), expected);
    EXPECT_EQ(count(SimulatedController::kLeave), expected);
    EXPECT_EQ(count(SimulatedController::kEnd), expected);
    if (expected == 1) {
        const auto conf = std::find(writes.begin(), writes.end(), SimulatedController::kConf);
        const auto leave = std::find(writes.begin(), writes.end(), SimulatedController::kLeave);
        EXPECT_LT(conf, leave);
        EXPECT_EQ(leave + 1 < writes.end() ? *(leave + 1) : "", SimulatedController::kEnd);
    }

    // A later session is not refused as if one were still running.
    const nlohmann::json failingOpen = {{"faults", {{"open", true}}}};
    SimulatedController again(failingOpen);
    int later = 0;
    fw::SetMessageObserver([&](const QString&) {
        ++later;
        return true;
    });
    EXPECT_EQ(CfgRunConfigurationSession(0x0007, 6), -1);
    fw::SetMessageObserver({});
    EXPECT_EQ(later, 2) << "the second session ran its open step and failed there";
}

const OpenFailure kOpenFailures[] = {
    {"OpenDefaultRM", nlohmann::json::object(), {{"faults", {{"openDefaultRM", true}}}}, false},
    {"Open", {{"faults", {{"open", true}}}}, nlohmann::json::object(), false},
    {"IdentificationWrite", {{"faults", {{"write", true}}}}, nlohmann::json::object(), false},
    {"IdentificationRead", {{"faults", {{"read", true}}}}, nlohmann::json::object(), false},
    {"IdentificationParse",
     {{"faults", {{"unparseableReply", true}}}},
     nlohmann::json::object(),
     false},
    {"Revision", {{"faults", {{"oldFirmware", true}}}}, nlohmann::json::object(), false},
    {"ImageRead", {{"faults", {{"shortImage", 100}}}}, nlohmann::json::object(), true},
};

INSTANTIATE_TEST_SUITE_P(MessagePoints, OpenStepThrows, testing::ValuesIn(kOpenFailures),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
