// A scripted stand-in for the VISA library, handed out by a fake loader, with a recording
// sleeper and message sink. Every VISA call and every wait lands in one log, in order.
#pragma once

#include "config/cfg_image.h"
#include "link/instrument_link.h"
#include "link/visa.h"
#include "platform/library.h"
#include "platform/sleeper.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// Sessions the fake hands out.
inline constexpr ViSession kFakeRm = 1;
inline constexpr ViSession kFakeInstr = 2;

struct FakeReply {
    std::string bytes; // what viRead delivers (cut to the count asked for)
    ViStatus status = VI_SUCCESS;
};

class FakeVisa final : public platform::LibraryLoader, public platform::Sleeper {
public:
    FakeVisa();
    ~FakeVisa() override;
    FakeVisa(const FakeVisa&) = delete;
    FakeVisa& operator=(const FakeVisa&) = delete;

    // The environment that routes the link to this fake.
    CfgLinkEnvironment Environment();

    // Script.
    bool loadFails = false;
    std::set<std::string> missingNames;
    ViStatus openDefaultRMStatus = VI_SUCCESS;
    ViStatus openStatus = VI_SUCCESS;
    std::map<std::size_t, ViStatus> writeStatus; // by the index of the write, 0 the first
    std::deque<FakeReply> replies;               // one per viRead; none left: time-out

    // Record. Log lines: "viOpenDefaultRM", "viOpen(1, NAME, 0, 0)", "viWrite(2, 2A 49)" (more
    // than 8 bytes: "viWrite(2, <256 bytes>)"; " with return count" when one is asked for),
    // "viRead(2, 255)", "viClose(2)", "sleep 300"; the other functions by name.
    std::vector<std::string> log;
    std::vector<std::vector<ViByte>> writes;
    std::vector<std::string> loads;
    std::vector<std::string> lookups;
    int unloads = 0;
    std::vector<std::string> messages;
    std::vector<std::string> causes; // what reportCause was given
    // Messages, causes and the statuses told to visaFailed ("status 0xbfff0011"), in order.
    std::vector<std::string> heard;

    static constexpr const char* kLoadError = "libfake-visa.so: cannot open shared object file";

    std::vector<std::string> LogSince(std::size_t mark) const;

    // LibraryLoader
    platform::LibraryHandle Load(const std::string& fileName) override;
    void* FindSymbol(platform::LibraryHandle library, const char* name) override;
    void Unload(platform::LibraryHandle library) override;
    std::string LastError() const override { return loadFails ? kLoadError : ""; }
    // Sleeper
    void Sleep(unsigned milliseconds) override;

    // The fake functions reach the fake through this.
    static FakeVisa* current;
};

// A status told to visaFailed as heard records it: "status 0xbfff0011".
std::string HeardStatus(ViStatus status);

// An identification reply of the controller with this firmware field.
std::string IdnReply(const std::string& firmware);
// One that passes the revision gate.
std::string GoodIdnReply();
// The image bytes as the controller sends them.
std::string ImageBytes(const CfgImage& image);
// The image of the factory configuration with a few values of its own, as a controller in use
// holds it.
CfgImage ControllerImage();

inline constexpr const char* kFakeVisaFile = "libfake-visa.so";
inline constexpr const char* kFakeResource = "GPIB-VXI0::0::INSTR";

// Each test starts a fresh session on a fake library and ends it with the close step.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Scripts the replies of a controller that identifies itself and sends image.
    void ScriptController(const CfgImage& image, const std::string& reply = GoodIdnReply());
    CfgRecord* Open() { return CfgOpenInstrument(kFakeResource); }

    FakeVisa visa;
};
