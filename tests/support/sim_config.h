// The simulated controller's configuration as every test writes it: the state folder and the
// transcript in a folder of the test's own, then the test's own keys, written to a file that
// TESSEL_SIM_CONFIG names (the library reads it when it is loaded).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A controller's entry: {"board": board, "la": la} with keys added or replaced (faults,
// firmware, ...).
nlohmann::json SimController(int la, const nlohmann::json& keys = nlohmann::json::object(),
                             int board = 0);

class SimConfig {
public:
    // State in folder/state, the transcript in folder/transcript.jsonl.
    explicit SimConfig(const std::filesystem::path& folder);

    // Adds or replaces top-level keys: strictTiming, timeScale, faults, controllers, stateDir.
    SimConfig& With(const nlohmann::json& keys);
    // Adds a controller's entry to controllers.
    SimConfig& Controller(const nlohmann::json& controller);

    const nlohmann::json& json() const { return json_; }
    // Writes the configuration to file (folder/sim.json when none is given) and names the file in
    // TESSEL_SIM_CONFIG; returns the file.
    std::filesystem::path Write(const std::filesystem::path& file = {}) const;

private:
    std::filesystem::path folder_;
    nlohmann::json json_;
};

// The transcript's lines, each a JSON object (time, function, bytes, status, ...).
std::vector<nlohmann::json> SimTranscript(const std::filesystem::path& folder);
// The bytes (lower-case hex) of every viWrite of the transcript, in order.
std::vector<std::string> SimWrites(const std::filesystem::path& folder);

} // namespace testsupport
