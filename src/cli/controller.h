// A controller read and written from the command line through the link: the link's own steps,
// waits and messages, with the waits shown by a Progress and the messages on standard error.
#pragma once

#include "cli/output.h"
#include "cli/progress.h"
#include "cli/session_lock.h"
#include "config/cfg_image.h"
#include "config/cfg_record.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cli {

// Where the link's messages go: the line prefixed with the program's name.
using MessageSink = std::function<void(const std::string&)>;

// Points the link at the system's loader, the VISA library this build binds, progress for its
// waits and sink for its messages.
void ConnectLink(Progress& progress, MessageSink sink);

// The file name of the VISA library this build binds (e.g. libvisa.so).
const char* VisaLibraryName();

// One controller for the length of a command; closed when it goes out of scope.
class Controller {
public:
    explicit Controller(Progress& progress);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Takes the controller's session lock, identifies the controller, enters configuration
    // mode and reads its configuration. False after a failure, whose cause has gone to the
    // sink; a controller that another session holds is refused before anything is sent.
    bool Open(const std::string& resource);
    // Open was refused because another session holds the controller.
    bool inUse() const { return inUse_; }
    const std::string& resource() const { return resource_; }
    // What the controller holds, as last read or written.
    const CfgRecord& Held() const;
    // Its image, with the checksum computed afresh.
    CfgImage HeldImage() const;
    // The controller's reply to *IDN?.
    std::string Identification() const;
    // Sends record when its image differs from what the controller holds (the link's write).
    bool Write(const CfgRecord& record);
    // Reads the configuration again into *image, as the controller sent it (its checksum as
    // stored); what was read becomes what the controller holds. False when it did not arrive.
    bool ReadBack(CfgImage* image);
    // Leaves configuration mode and releases the sessions, the library and the lock; when "6"
    // or STX could not be sent, opens the controller once more and sends them again. False
    // when configuration mode was entered and could not be left for sure. A second SIGINT or
    // SIGQUIT while it runs ends the process at once.
    bool Close();
    // Configuration mode was entered by the last Open (and, until Close, is not yet left).
    bool enteredConfigMode() const { return enteredConfigMode_; }
    // The last Close had to open the controller again to leave configuration mode.
    bool closedAgain() const { return closedAgain_; }
    // What the lock said of the last session on the controller when it ended in configuration
    // mode (SessionLock::abandoned), empty when it did not.
    const std::string& abandoned() const { return abandoned_; }

private:
    Progress& progress_;
    std::string resource_;
    std::unique_ptr<SessionLock> lock_;
    bool open_ = false;
    bool inUse_ = false;
    bool enteredConfigMode_ = false;
    bool closedAgain_ = false;
    std::string abandoned_;
    // From the opening to the end of the close step no output waits for its reader.
    std::optional<OutputHold> outputHold_;
};

} // namespace cli
