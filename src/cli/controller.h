// A controller read and written from the command line through the link: the link's own steps,
// waits and messages, with the waits shown by a CfgProgress and the messages on standard error.
#pragma once

#include "cli/progress.h"
#include "config/cfg_image.h"
#include "config/cfg_record.h"

#include <functional>
#include <string>

// Where the link's messages go: the line prefixed with the program's name.
using CfgMessageSink = std::function<void(const std::string&)>;

// Points the link at the system's loader, the VISA library this build binds, progress for its
// waits and sink for its messages.
void CfgConnectLink(CfgProgress& progress, CfgMessageSink sink);

// Sends the link's messages to sink from now on; returns the sink they went to before.
CfgMessageSink CfgReplaceMessageSink(CfgMessageSink sink);

// The file name of the VISA library this build binds (e.g. libvisa.so).
const char* CfgVisaLibraryName();

// One controller for the length of a command; closed when it goes out of scope.
class CfgController {
public:
    explicit CfgController(CfgProgress& progress);
    ~CfgController();
    CfgController(const CfgController&) = delete;
    CfgController& operator=(const CfgController&) = delete;

    // Identifies the controller, enters configuration mode and reads its configuration. False
    // after a failure, whose cause has gone to the sink.
    bool Open(const std::string& resource);
    // What the controller holds, as last read or written.
    const CfgRecord& Held() const;
    // Its image, with the checksum computed afresh.
    CfgImage HeldImage() const;
    // The controller's reply to *IDN?.
    std::string Identification() const;
    // Sends record when its image differs from what the controller holds (the link's write).
    bool Write(const CfgRecord& record);
    // Reads the configuration again and compares it with expected, image byte for byte.
    bool VerifyHolds(const CfgRecord& expected);
    // Leaves configuration mode and releases the sessions and the library.
    void Close();

private:
    CfgProgress& progress_;
    std::string resource_;
    bool open_ = false;
};
