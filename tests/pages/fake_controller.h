// A controller behind a VISA library of our own, handed out by a fake loader: it answers the
// identification, serves its stored configuration in configuration mode and stores what a
// complete write sequence sends. Writes can be made to fail, as on a lost connection. Waits
// are recorded, never slept.
#pragma once

#include "config/cfg_image.h"
#include "config/cfg_record.h"
#include "link/instrument_link.h"
#include "link/visa.h"
#include "platform/library.h"
#include "platform/sleeper.h"

#include <functional>
#include <string>
#include <vector>

class FakeController final : public platform::LibraryLoader, public platform::Sleeper {
public:
    FakeController();
    ~FakeController() override;
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    // The environment that routes the link to this controller; messages of the link land in
    // linkMessages.
    CfgLinkEnvironment Environment();

    // The controller's non-volatile configuration.
    void Store(const CfgRecord& record);
    CfgRecord Stored() const;
    int storedWrites = 0; // complete write sequences received

    // Every viWrite from now on fails with VI_ERROR_IO while this is set.
    bool failWrites = false;

    std::vector<std::string> sent; // the bytes of each viWrite, failed ones included
    // Runs at each viWrite, before it is answered.
    std::function<void(const std::string&)> onWrite;
    std::vector<unsigned> waits;
    std::vector<std::string> linkMessages;

    // LibraryLoader
    platform::LibraryHandle Load(const std::string& fileName) override;
    void* FindSymbol(platform::LibraryHandle library, const char* name) override;
    void Unload(platform::LibraryHandle library) override;
    // Sleeper
    void Sleep(unsigned milliseconds) override;

    // VISA calls of the controller.
    ViStatus Write(const ViByte* bytes, ViUInt32 count);
    ViStatus Read(ViByte* buffer, ViUInt32 count, ViUInt32* returnCount);

private:
    enum class WriteStep { None, Image, Five, LineFeed };

    CfgImage stored_{};
    CfgImage incoming_{};
    WriteStep step_ = WriteStep::None;
    std::string reply_;
};

// Commands the link sends, as FakeController::sent records them.
inline const std::string kAnnounceWrite = "9";
