// A simulated controller for a test that runs sessions through the link's real binding: its
// configuration file, state folder and transcript in a folder of the test's own, named in
// TESSEL_SIM_CONFIG before the VISA library is first opened. Each one has a folder of its own,
// so that two may be alive at once.
#pragma once

#include "support/test_os.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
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
        nlohmann::json c = {{"board", 0}, {"la", la}};
        c.update(controller);
        nlohmann::json config = {{"stateDir", (dir_ / "state").string()},
                                 {"transcript", (dir_ / "transcript.jsonl").string()},
                                 {"strictTiming", true},
                                 {"controllers", nlohmann::json::array({c})}};
        config.update(top);
        const auto file = dir_ / "sim.json";
        std::ofstream(file) << config.dump(2);
        testos::SetEnv("TESSEL_SIM_CONFIG", file.string());
    }
    ~SimulatedController() {
        testos::UnsetEnv("TESSEL_SIM_CONFIG");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    // The bytes (lower-case hex) of every viWrite so far, in order.
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        std::ifstream in(dir_ / "transcript.jsonl");
        for (std::string text; std::getline(in, text);) {
            const auto line = nlohmann::json::parse(text);
            if (line.value("function", "") == "viWrite") {
                writes.push_back(line.value("bytes", ""));
            }
        }
        return writes;
    }

    // Hex of the commands the link sends.
    static constexpr const char* kConf = "434f4e46"; // "CONF"
    static constexpr const char* kLeave = "36";      // "6"
    static constexpr const char* kEnd = "02";        // STX

private:
    std::filesystem::path dir_;
};
