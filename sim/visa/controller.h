// The firmware of one simulated Tessel controller: its command set, its configuration mode,
// the waits it needs after each command, its output queue and its VXI configuration
// registers.
#pragma once

#include "image_store.h"
#include "rsrc_name.h"
#include "sim_config.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct Timing {
    bool strict = true;
    double scale = 1.0;
};

// What one call did: its status, what it moved, and a remark for the transcript.
struct IoResult {
    ViStatus status = VI_SUCCESS;
    std::size_t transferred = 0;
    std::string note;
    bool connectionLost = false;
    std::string failure; // why the command failed, for standard error as well
};

class Controller {
public:
    using Clock = std::chrono::steady_clock;

    Controller(ControllerConfig config, Timing timing, const std::filesystem::path& stateDir);

    // Loads the non-volatile image; false (with the factory image in use) when it is damaged.
    bool Init(std::string* error);

    const ControllerConfig& config() const { return config_; }
    GpibVxiName address() const { return {config_.board, config_.la}; }
    std::string name() const { return CanonicalName(address()); }
    const CfgImage& image() const { return store_.image(); }
    // Called just before a requested power loss stops the process.
    void SetPowerLossNotice(std::function<void(std::string_view)> notice);

    // The status viOpen fails with on request, else VI_SUCCESS.
    ViStatus OpenFault();

    // One viWrite: bytes that end a message when sendEnd is set.
    IoResult Write(const std::uint8_t* data, std::size_t count, bool sendEnd);
    // One viRead into buffer of count bytes.
    IoResult Read(std::uint8_t* buffer, std::size_t count, bool termEnabled, std::uint8_t termChar);
    // Device clear: drops unread output, partial input and a write in progress.
    std::string Clear();

    // The 16-bit configuration register at an even offset of the controller's 64-byte block.
    std::uint16_t Register(unsigned offset) const;
    // VXI device class of the stored image (VISA's VI_ATTR_VXI_DEV_CLASS).
    std::uint16_t DeviceClass() const;

private:
    enum class Mode { Normal, Config };
    enum class Step { Idle, ExpectImage, ExpectBurn, ExpectCommit, Leaving };

    // Runs one message; failure is set when the command's step failed.
    std::string Process(const std::vector<std::uint8_t>& message, std::string* failure);
    std::string ProcessConfig(const std::vector<std::uint8_t>& message, std::string* failure);
    void Busy(const char* command, int waitMs);
    // Ends a write sequence in progress; true when there was one.
    bool AbandonWrite();
    std::optional<std::string> Early(Clock::time_point now) const;
    // A call before the current wait has passed is noted in result; in strict timing it is
    // refused with the time-out status (true).
    bool RefusedAsEarly(IoResult& result) const;
    std::string IdnReply() const;
    void Queue(const std::uint8_t* data, std::size_t size, std::string* note);
    CfgRecord Record() const;

    ControllerConfig config_;
    Timing timing_;
    ImageStore store_;

    Mode mode_ = Mode::Normal;
    Step step_ = Step::Idle;
    CfgImage pending_{};
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    std::size_t outputPos_ = 0;

    Clock::time_point busyUntil_{};
    const char* busyAfter_ = "";
    int busyWaitMs_ = 0;

    std::uint32_t openCalls_ = 0;
    std::uint32_t writeCalls_ = 0;
    std::uint32_t readCalls_ = 0;
};

} // namespace sim
