/*
 * Builds the simulator's JSON configuration for a test folder and reads back the transcript. With
 * and Controller only gather keys in memory; Write saves them and points TESSEL_SIM_CONFIG at the
 * file. The readers look at transcript.jsonl in the given folder, whatever path the configuration
 * names.
 */
#include "support/sim_config.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <fstream>

namespace testsupport {

namespace fs = std::filesystem;

// Entries in keys win over the arguments: la 3 with a key "la" of 5 gives 5.
nlohmann::json SimController(int la, const nlohmann::json& keys, int board) {
    nlohmann::json controller = {{"board", board}, {"la", la}};
    controller.update(keys);
    return controller;
}

SimConfig::SimConfig(const fs::path& folder)
    : folder_(folder), json_({{"stateDir", (folder / "state").string()},
                              {"transcript", (folder / "transcript.jsonl").string()}}) {}

SimConfig& SimConfig::With(const nlohmann::json& keys) {
    // The merge is shallow: a "controllers" key replaces the whole list gathered so far.
    json_.update(keys);
    return *this;
}

SimConfig& SimConfig::Controller(const nlohmann::json& controller) {
    json_["controllers"].push_back(controller);
    return *this;
}

fs::path SimConfig::Write(const fs::path& file) const {
    const fs::path path = file.empty() ? folder_ / "sim.json" : file;
    std::ofstream out(path);
    out << json_.dump(2);
    // Closed before the check so that a failed flush counts too.
    out.close();
    EXPECT_TRUE(out) << "cannot write the simulator's configuration " << path.string();
    testos::SetEnv("TESSEL_SIM_CONFIG", path.string());
    return path;
}

std::vector<nlohmann::json> SimTranscript(const fs::path& folder) {
    std::vector<nlohmann::json> lines;
    // A missing file gives no lines and no failure.
    std::ifstream in(folder / "transcript.jsonl");
    for (std::string text; std::getline(in, text);) {
        nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        EXPECT_FALSE(line.is_discarded()) << "a transcript line is no JSON: " << text;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> SimWrites(const fs::path& folder) {
    std::vector<std::string> writes;
    for (const nlohmann::json& line : SimTranscript(folder)) {
        if (line.value("function", "") == "viWrite") {
            // A write without bytes adds an empty string, which keeps positions in step with the
            // writes.
            writes.push_back(line.value("bytes", ""));
        }
    }
    return writes;
}

} // namespace testsupport
