// What the window's tests share: a scratch folder with the simulated controllers' configuration
// (named by TESSEL_SIM_CONFIG, read when the library is loaded), their state, and the folder of
// the session locks (QUILLON_LOCK_DIR); the built simulated VISA library by its path.
#pragma once

#include "support/test_os.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace windowtest {

inline std::string SimVisaPath() {
    return TESSEL_SIM_VISA_PATH;
}

class SimRack : public ::testing::Test {
protected:
    SimRack() : dir_(testos::MakeScratchFolder("tessel-window-")) {
        testos::SetEnv("QUILLON_LOCK_DIR", (dir_ / "locks").string());
        testos::SetEnv("TESSEL_SIM_CONFIG", (dir_ / "sim.json").string());
    }
    ~SimRack() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The controllers, each an object of the simulator's configuration.
    void Configure(const nlohmann::json& controllers) {
        const nlohmann::json config = {{"stateDir", (dir_ / "state").string()},
                                       {"timeScale", 0.01},
                                       {"controllers", controllers}};
        std::ofstream(dir_ / "sim.json") << config.dump();
    }

    std::filesystem::path dir_;
};

} // namespace windowtest
