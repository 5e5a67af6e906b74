// The simulator's configuration: which controllers exist, how they answer, where their
// non-volatile images live, how strictly they keep time, and which faults they show.
#pragma once

#include "sim_visa.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Environment variable that names the configuration file.
inline constexpr const char kConfigVariable[] = "TESSEL_SIM_CONFIG";

// A failing call on request: it fails with status once skip calls of its kind have passed.
struct Fault {
    bool active = false;
    ViStatus status = VI_ERROR_SYSTEM_ERROR;
    std::uint32_t skip = 0;

    bool Hits(std::uint32_t callIndex) const { return active && callIndex >= skip; }
};

// Where the simulator stops its own process during a store, as a power cut would.
enum class PowerLoss { None, MidTemp, BeforeRename, AfterRename };

struct ControllerFaults {
    Fault open;
    Fault write;
    Fault read;
    bool unparseableReply = false;
    bool oldFirmware = false;
    std::optional<std::uint32_t> shortImage; // bytes the image read delivers instead of 256
    Fault connectionLost;                    // the write with index skip is cut off
    std::optional<std::uint32_t> connectionLostBytes;
    PowerLoss powerLoss = PowerLoss::None;
};

struct ControllerConfig {
    unsigned board = 0;
    unsigned la = 0;
    std::string alias;
    std::string manufacturer = "Tessel";
    std::string model = "GPIB-VXI";
    std::string serial; // empty: derived from board and logical address
    std::string firmware = "A.7";
    std::string hardware = "C";
    std::optional<std::string> idn; // the whole reply, replacing the one built from the above
    int memSizeCode = 1;
    std::uint16_t manufacturerId = 0x0E5E;
    std::uint16_t modelCode = 0x0C01;
    ControllerFaults faults;
};

struct Config {
    std::filesystem::path stateDir;
    std::filesystem::path transcript; // empty: no transcript
    bool strictTiming = true;
    double timeScale = 1.0;
    Fault openDefaultRM;
    std::vector<ControllerConfig> controllers;
};

// The configuration from the JSON text; relative paths are taken from baseDir. On a mistake
// the result is empty and error says what is wrong: an empty text as empty, a JSON mistake by
// its line and column ("line 3, column 14: ...").
std::optional<Config> ParseConfig(std::string_view text, const std::filesystem::path& baseDir,
                                  std::string* error);

// The configuration named by the environment, or the defaults when the variable is unset. A
// name that is a folder or no regular file is refused before it is opened; error begins with
// the file's name.
std::optional<Config> LoadConfig(std::string* error);

// The serial number a controller reports.
std::string SerialOf(const ControllerConfig& controller);

} // namespace sim
