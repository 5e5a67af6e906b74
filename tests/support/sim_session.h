// A simulated controller for a test that runs sessions through the link's real binding: its
// configuration file, state folder and transcript in a folder of the test's own, named in
// TESSEL_SIM_CONFIG before the VISA library is first opened. Each one has a folder of its own,
// so that two may be alive at once.
#pragma once

#include "support/sim_config.h"
#include "support/test_os.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

class SimulatedController {
public:
    // One controller at GPIB-VXI0::<la>::INSTR with strict timing; controller adds or replaces
    // keys of its entry (faults, firmware, ...), top adds top-level keys.
    explicit SimulatedController(const nlohmann::json& controller = nlohmann::json::object(),
                                 const nlohmann::json& top = nlohmann::json::object(), int la = 7)
        : dir_(testos::MakeScratchFolder("tessel-sim-")) {
        EXPECT_FALSE(dir_.empty()) << "no scratch folder for the simulated controller";
        std::filesystem::create_directories(dir_ / "state");
        testsupport::SimConfig(dir_)
            .With({{"strictTiming", true}})
            .Controller(testsupport::SimController(la, controller))
            .With(top)
            .Write();
    }
    ~SimulatedController() {
        testos::UnsetEnv("TESSEL_SIM_CONFIG");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    // The bytes (lower-case hex) of every viWrite so far, in order.
    std::vector<std::string> Writes() const { return testsupport::SimWrites(dir_); }

    // Hex of the commands the link sends.
    static constexpr const char* kConf = "434f4e46"; // "CONF"
    static constexpr const char* kLeave = "36";      // "6"
    static constexpr const char* kEnd = "02";        // STX

private:
    std::filesystem::path dir_;
};
