// What the simulator's tests share: the built library loaded through the system loader as any VISA
// client loads it, a scratch folder with the simulator's configuration, state and transcript, the
// protocol's steps with their waits scaled, and an image checksum computed independently.
#pragma once

#include "sim_visa.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using Image = std::array<std::uint8_t, 256>;

Bytes ToBytes(const std::string& text);
std::string ToText(const Bytes& bytes);

// The checksum of image bytes 0 to 251: 0xD9E8C9DC minus twice the sum of the 63 big-endian
// words, modulo 2^32.
std::uint32_t Checksum(const Image& image);
// The image with its last four bytes set to its checksum.
Image WithChecksum(Image image);
// The image a new controller of memory-size code 1 holds, byte for byte.
Image FactoryImage();

// The simulated VISA library, loaded by path with the system loader and unloaded again.
class SimLibrary {
public:
    explicit SimLibrary(const std::string& path);
    ~SimLibrary();
    SimLibrary(const SimLibrary&) = delete;
    SimLibrary& operator=(const SimLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // dlclose; true when the library is no longer in the process.
    bool Unload();
    void* Symbol(const char* name) const;

    ViOpenDefaultRMFn viOpenDefaultRM = nullptr;
    ViOpenFn viOpen = nullptr;
    ViCloseFn viClose = nullptr;
    ViFindRsrcFn viFindRsrc = nullptr;
    ViFindNextFn viFindNext = nullptr;
    ViParseRsrcFn viParseRsrc = nullptr;
    ViParseRsrcExFn viParseRsrcEx = nullptr;
    ViGetAttributeFn viGetAttribute = nullptr;
    ViSetAttributeFn viSetAttribute = nullptr;
    ViStatusDescFn viStatusDesc = nullptr;
    ViWriteFn viWrite = nullptr;
    ViReadFn viRead = nullptr;
    ViClearFn viClear = nullptr;
    ViEventOpFn viDisableEvent = nullptr;
    ViEventOpFn viDiscardEvents = nullptr;
    ViIn8Fn viIn8 = nullptr;
    ViIn16Fn viIn16 = nullptr;

private:
    std::string path_;
    void* handle_ = nullptr;
};

// The path of the built library.
std::string LibraryPath();

struct ReadResult {
    ViStatus status = VI_ERROR_SYSTEM_ERROR;
    Bytes bytes;
};

// Waits of the protocol after each command, in milliseconds.
inline constexpr int kWaitIdn = 300;
inline constexpr int kWaitConf = 2000;
inline constexpr int kWaitRequest = 500;
inline constexpr int kWaitAnnounce = 250;
inline constexpr int kWaitImage = 250;
inline constexpr int kWaitBurn = 10000;
inline constexpr int kWaitLineFeed = 250;
inline constexpr int kWaitLeave = 1000;

// A scratch folder for one test with the simulator's configuration in it, named by
// TESSEL_SIM_CONFIG; the state folder and the transcript live there too.
class SimFixture : public ::testing::Test {
protected:
    SimFixture();
    ~SimFixture() override;

    // Writes the configuration: base keys (state folder, transcript, time scale) merged with
    // extra.
    void Configure(const nlohmann::json& extra = nlohmann::json::object(),
                   double timeScale = kFastScale);
    // Loads the library and opens the default resource manager.
    void Start();
    // Closes every session, unloads the library and checks that it is gone.
    void Stop();

    ViSession Open(const std::string& name = "GPIB-VXI0::0::INSTR");
    ViStatus Write(ViSession vi, const Bytes& bytes, ViUInt32* count = nullptr);
    ViStatus Write(ViSession vi, const std::string& text) { return Write(vi, ToBytes(text)); }
    ReadResult Read(ViSession vi, ViUInt32 count);
    // Sleeps the scaled wait and a little more.
    void Wait(int protocolMs) const;
    // Writes text and waits the wait that follows it; expects success.
    void Send(ViSession vi, const Bytes& bytes, int protocolMs);
    void Send(ViSession vi, const std::string& text, int protocolMs) {
        Send(vi, ToBytes(text), protocolMs);
    }

    // Steps of the protocol, each followed by its wait.
    std::string Identify(ViSession vi);
    void EnterConfig(ViSession vi);
    Bytes ReadImage(ViSession vi);
    void StoreImage(ViSession vi, const Image& image);
    void LeaveConfig(ViSession vi);

    // The image file of the controller at board and la, empty when there is none.
    Bytes StateFile(unsigned board = 0, unsigned la = 0) const;
    // The transcript's lines so far; only those of function when one is given.
    std::vector<nlohmann::json> Transcript(const std::string& function = "") const;

    static constexpr double kFastScale = 0.001;

    std::filesystem::path dir_;
    std::filesystem::path configPath_;
    double scale_ = kFastScale;
    std::unique_ptr<SimLibrary> lib_;
    ViSession rm_ = 0;
};

} // namespace simtest
