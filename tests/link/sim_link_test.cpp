// The link through the real VISA ABI: the simulated controller, bound with the system loader,
// in strict timing at a reduced time scale.
#include "config/cfg_factory.h"
#include "config/cfg_image.h"
#include "link/instrument_link.h"
#include "link/session_state.h"
#include "platform/library.h"
#include "platform/sleeper.h"
#include "support/case_name.h"
#include "support/sim_config.h"
#include "support/test_os.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#ifndef SIM_VISA_PATH
#error "SIM_VISA_PATH must name the simulated VISA library"
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The simulator runs its waits at this fraction of real time; the link still asks for the
// real waits, and the sleeper sleeps them at the same fraction.
constexpr double kTimeScale = 0.01;

// Takes the place of the link's real waits: a request for 2000 ms is recorded as 2000 and slept as
// 20. The factor must be the one Configure gives the simulator, or its strict timing would measure
// the waits against another clock.
class ScaledSleeper final : public platform::Sleeper {
public:
    void Sleep(unsigned milliseconds) override {
        // The unscaled value is kept, so tests compare the waits the link really asks for.
        requested.push_back(milliseconds);
        testos::SleepAtLeast(static_cast<double>(milliseconds) * kTimeScale);
    }
    std::vector<unsigned> requested;
};

// Gives two lower-case digits for each byte, high half first, which is the form Written() returns,
// so an image can be compared with a recorded write.
std::string Hex(const CfgImage& image) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : image) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

CfgRecord Factory() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    return record;
}

// Gives each test its own directory for the simulator's configuration, transcript and stored
// state. A test calls Configure before it opens the instrument, then checks the outcome from the
// files and from the captured messages and waits.
class SimulatedController : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID keeps test programs running side by side apart, and the counter keeps the
        // tests of one process apart.
        static int counter = 0;
        dir =
            fs::temp_directory_path() / ("tessel-link-sim-" + std::to_string(testos::ProcessId()) +
                                         "-" + std::to_string(++counter));
        // A directory left by an earlier process with the same ID would bring its old state and
        // transcript into this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The link keeps its session in globals, which outlive a test; zeroing them stops one test
        // from inheriting another's handles.
        g_viDefaultRM = 0;
        g_viInstr = 0;
        g_wConfigMode = 0;
        CfgLinkEnvironment environment;
        environment.loader = &platform::SystemLibraryLoader();
        environment.sleeper = &sleeper;
        environment.showMessage = [this](const std::string& text) { messages.push_back(text); };
        environment.visaLibraryName = SIM_VISA_PATH;
        CfgSetLinkEnvironment(environment);
    }

    void TearDown() override {
        // Closing comes first, while the test's loader and sleeper are still installed. Several
        // tests have closed already, so a second close must do no harm.
        CfgCloseInstrument();
        // The installed environment points to the fixture's sleeper and messages, so it is
        // replaced before they are destroyed.
        CfgSetLinkEnvironment(CfgLinkEnvironment{});
        testos::UnsetEnv("TESSEL_SIM_CONFIG");
        // With an error code the removal does not throw, and a directory that cannot be deleted
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Writes the simulator's configuration; it is read when the library is loaded.
    void Configure(const Json& controller, const Json& faults = Json::object()) {
        testsupport::SimConfig config(dir);
        config.With({{"strictTiming", true}, {"timeScale", kTimeScale}}).Controller(controller);
        if (!faults.empty()) {
            config.With({{"faults", faults}});
        }
        config.Write();
    }

    std::vector<Json> Transcript() const { return testsupport::SimTranscript(dir); }

    // The bytes of every viWrite, in order, as lower-case hex.
    std::vector<std::string> Written() const { return testsupport::SimWrites(dir); }

    // Returns the whole transcript lines, so that a failed expectation can print the call itself.
    std::vector<std::string> FailedCalls() const {
        std::vector<std::string> failed;
        for (const Json& line : Transcript()) {
            const std::string status = line.value("status", "0x00000000");
            // A VISA error is a negative status, so its first hex digit is 8 or higher: 0xbfff003e
            // counts, while a warning such as 0x3fff0005 does not. The character comparison works
            // because the letters follow the digits in ASCII. A line without a status counts as
            // success.
            if (line.contains("function") && status.size() == 10 && status[2] >= '8') {
                failed.push_back(line.dump());
            }
        }
        return failed;
    }

    CfgImage Stored() const {
        CfgImage image{};
        std::ifstream file(dir / "state" / "gpib-vxi0-0.img", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(bytes.size(), image.size());
        // Copying the smaller of the two sizes keeps a short file from being read past its end;
        // the rest of the image stays zero and the size check above reports the difference.
        std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
        return image;
    }

    fs::path dir;
    ScaledSleeper sleeper;
    std::vector<std::string> messages;
};

const Json kController = {{"board", 0}, {"la", 0}};

TEST_F(SimulatedController, ReadsTheFactoryImageWritesAChangeAndReadsItBack) {
    Configure(kController);
    const CfgRecord factory = Factory();

    CfgRecord* working = CfgOpenInstrument("GPIB-VXI0::0::INSTR");
    ASSERT_NE(working, nullptr) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(CfgEncoded(*working), CfgEncoded(factory));

    working->gpibPrimaryAddr = static_cast<std::uint8_t>((factory.gpibPrimaryAddr + 7) % 31);
    working->userCiVarAddr[5] = 0x00345678;
    const CfgRecord changed = *working;
    EXPECT_TRUE(CfgWriteConfig(working));
    CfgCloseInstrument();
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(Stored(), CfgEncoded(changed));

    // The library is loaded afresh and the controller answers from its stored state.
    working = CfgOpenInstrument("GPIB-VXI0::0::INSTR");
    ASSERT_NE(working, nullptr) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(CfgEncoded(*working), CfgEncoded(changed));
    EXPECT_EQ(working->gpibPrimaryAddr, changed.gpibPrimaryAddr);
    CfgCloseInstrument();

    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(FailedCalls().empty()) << FailedCalls().front();
    EXPECT_EQ(Written(),
              (std::vector<std::string>{"2a49444e3f", "434f4e46", "38",                // open
                                        "39", Hex(CfgEncoded(changed)), "35", "0a",    // write
                                        "36", "02",                                    // close
                                        "2a49444e3f", "434f4e46", "38", "36", "02"})); // again
    EXPECT_EQ(sleeper.requested, (std::vector<unsigned>{300, 2000, 500, 250, 250, 10000, 250, 1000,
                                                        300, 2000, 500, 1000}));
}

TEST_F(SimulatedController, AnApplyWithoutChangeSendsNothing) {
    Configure(kController);
    CfgRecord* working = CfgOpenInstrument("GPIB-VXI0::0::INSTR");
    ASSERT_NE(working, nullptr);
    EXPECT_TRUE(CfgWriteConfig(working));
    CfgCloseInstrument();
    // Only the writes of opening and closing remain, although the apply reported success.
    EXPECT_EQ(Written(), (std::vector<std::string>{"2a49444e3f", "434f4e46", "38", "36", "02"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SimulatedController, AFailedWriteKeepsTheStoredImageAndIsSentAgainLater) {
    // Every write from the fourth on fails: "9" of the first write and all after it.
    Configure({{"board", 0}, {"la", 0}, {"faults", {{"write", {{"skip", 3}}}}}});
    CfgRecord* working = CfgOpenInstrument("GPIB-VXI0::0::INSTR");
    ASSERT_NE(working, nullptr);
    working->gpibPrimaryAddr = static_cast<std::uint8_t>((working->gpibPrimaryAddr + 1) % 31);

    EXPECT_FALSE(CfgWriteConfig(working));
    EXPECT_FALSE(CfgWriteConfig(working)) << "the reference was kept, so it is sent again";
    CfgCloseInstrument();

    EXPECT_EQ(messages, (std::vector<std::string>(2, "Error writing configuration to GPIB-VXI "
                                                     "instrument.  viWrite returned 0xbfff003e")));
    EXPECT_EQ(Written(),
              (std::vector<std::string>{"2a49444e3f", "434f4e46", "38", "39", "39", "36", "02"}));
    // The controller still holds the factory configuration.
    working = CfgOpenInstrument("GPIB-VXI0::0::INSTR");
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(CfgEncoded(*working), CfgEncoded(Factory()));
}

// One way for opening to fail. Some faults belong to the controller's own entry and others to the
// whole simulator, hence the two JSON fields; the message must match in full.
struct Failure {
    const char* name;
    Json controller;
    Json faults;
    const char* resource;
    const char* message;
};

using testsupport::PrintTo;

// The two revision cases each break one condition: A.6 with C fails on the firmware, A.7 with B on
// the hardware. In the short image case viRead reports success, so it is the count of 128 out of
// 256 that makes the open fail.
std::vector<Failure> Failures() {
    return {
        {"DefaultResourceManager",
         kController,
         {{"openDefaultRM", true}},
         "GPIB-VXI0::0::INSTR",
         "Error opening VISA default resource manager session.  viOpenDefaultRM returned "
         "0xbfff0000."},
        {"UnknownResource", kController, Json::object(), "GPIB-VXI0::5::INSTR",
         "Error opening VISA session to GPIB-VXI0::5::INSTR.  viOpen returned 0xbfff0011"},
        {"UnparsableReply",
         {{"board", 0}, {"la", 0}, {"faults", {{"unparseableReply", true}}}},
         Json::object(),
         "GPIB-VXI0::0::INSTR",
         "Error parsing *IDN? response from GPIB-VXI instrument\n"},
        {"OldFirmware",
         {{"board", 0}, {"la", 0}, {"faults", {{"oldFirmware", true}}}},
         Json::object(),
         "GPIB-VXI0::0::INSTR",
         "This GPIB-VXI EEprom Revision (SW Ver A.6 HW Rev C) does not support hardware "
         "configuration\nMust have SW Ver A.7 or later, and HW Rev C or later"},
        {"OldHardware",
         {{"board", 0}, {"la", 0}, {"hardware", "B"}},
         Json::object(),
         "GPIB-VXI0::0::INSTR",
         "This GPIB-VXI EEprom Revision (SW Ver A.7 HW Rev B) does not support hardware "
         "configuration\nMust have SW Ver A.7 or later, and HW Rev C or later"},
        {"ShortImage",
         {{"board", 0}, {"la", 0}, {"faults", {{"shortImage", 128}}}},
         Json::object(),
         "GPIB-VXI0::0::INSTR",
         "Error reading configuration from GPIB-VXI instrument.  viRead returned 0x0 with 128 "
         "of 256 bytes"},
    };
}

class SimulatedFailure : public SimulatedController,
                         public ::testing::WithParamInterface<Failure> {};

TEST_P(SimulatedFailure, ShowsItsMessageAndTheCloseStepReleasesEverything) {
    const Failure& failure = GetParam();
    Configure(failure.controller, failure.faults);

    // A failed open returns null but may leave sessions and the library open, so the close step is
    // still needed.
    EXPECT_EQ(CfgOpenInstrument(failure.resource), nullptr);
    // Read before the close step, since the expected number of "36" writes depends on the mode the
    // failed open left behind.
    const bool configurationMode = g_wConfigMode == 1;
    CfgCloseInstrument();

    // Exactly one message means that the close step adds none of its own after a failure.
    EXPECT_EQ(messages, std::vector<std::string>{failure.message});
    EXPECT_EQ(g_hVisaLib, nullptr);
    // Configuration mode is left when it was entered, and no image is ever written.
    const std::vector<std::string> written = Written();
    EXPECT_EQ(std::count(written.begin(), written.end(), "36"), configurationMode ? 1 : 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), "39"), 0);
    // Every session that was opened was closed.
    int opened = 0;
    // Only successful calls count. With an unknown resource the manager opens and viOpen fails, so
    // one open must be matched by one close; if the manager itself fails, both counts are 0.
    int closed = 0;
    for (const Json& line : Transcript()) {
        const std::string function = line.value("function", "");
        const bool ok = line.value("status", "") == "0x00000000";
        opened += (function == "viOpenDefaultRM" || function == "viOpen") && ok ? 1 : 0;
        closed += function == "viClose" && ok ? 1 : 0;
    }
    EXPECT_EQ(opened, closed);
}

INSTANTIATE_TEST_SUITE_P(Faults, SimulatedFailure, ::testing::ValuesIn(Failures()),
                         [](const ::testing::TestParamInfo<Failure>& param) {
                             // GoogleTest builds the test name from this text, so each case name
                             // must be unique and hold only letters, digits or underscores.
                             return std::string(param.param.name);
                         });

} // namespace
