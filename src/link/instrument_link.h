// Everything that talks to the controller: binding VISA, identifying the controller, reading
// its configuration in configuration mode, writing it back and releasing it.
#pragma once

#include "config/cfg_record.h"
#include "link/visa.h"
#include "platform/library.h"
#include "platform/sleeper.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>

// What the link uses from outside. Production wires the system loader, the framework's
// event-loop wait and its message box; tests pass fakes. A null loader or sleeper stands for
// the system's own (platform::SystemLibraryLoader, platform::ThreadSleeper); without a
// showMessage the messages are dropped. reportCause takes the cause of a failure that no
// message shows (one line, no line feed); without it the line goes to standard error,
// prefixed with the module's name, for a person who runs the host from a terminal.
struct CfgLinkEnvironment {
    platform::LibraryLoader* loader = nullptr;
    platform::Sleeper* sleeper = nullptr;
    std::function<void(const std::string&)> showMessage;
    std::function<void(const std::string&)> reportCause;
    std::string visaLibraryName; // the build-time file name, e.g. "libvisa.so"
    // Told true just before "CONF" goes out and false once "6" and STX have: a host that must
    // know whether a controller may be in configuration mode (to mark its lock) listens here.
    std::function<void(bool inConfigMode)> configModeChanged;
    // Told the status of each VISA call that failed, just after the message or cause that
    // names it: a host that explains statuses takes them here rather than from the text.
    std::function<void(ViStatus status)> visaFailed;
};

// Set once before a session; the link keeps a copy.
void CfgSetLinkEnvironment(const CfgLinkEnvironment& environment);

// 0 when the library is loaded and all ten functions are found, -1 otherwise (the library is
// then unloaded again). The handle is kept in g_hVisaLib; a library bound already is kept.
int CfgVisaLoad();
// The ten names a VISA library must export, in the order the binding looks them up.
inline constexpr std::size_t kCfgVisaNameCount = 10;
const std::array<const char*, kCfgVisaNameCount>& CfgVisaFunctionNames();

// What the controller answered to *IDN?.
struct CfgIdentification {
    std::string reply;   // as read, up to its first zero byte
    bool parsed = false; // the reply gave the three numbers below
    unsigned major = 0;  // software version major.minor, hex digits
    unsigned minor = 0;
    unsigned hardware = 0; // hardware revision
};
// Binds VISA, opens the sessions, sends *IDN? and reads and parses the reply into
// CfgLastIdentification(), without the revision gate. False after a failure (its message
// shown); what was opened is left for CfgCloseInstrument.
bool CfgIdentifyInstrument(const char* name);
// The identification last read by CfgIdentifyInstrument or CfgOpenInstrument.
const CfgIdentification& CfgLastIdentification();
// The revision gate: software A.7 or later and hardware revision C or later.
bool CfgRevisionAccepted(const CfgIdentification& identification);
// Identifies the controller, enters configuration mode and reads its configuration into
// g_pWorkingCfg and g_pReferenceCfg. Returns g_pWorkingCfg, or nullptr after a failure (with
// its message shown where it has one); what was opened is left for CfgCloseInstrument.
CfgRecord* CfgOpenInstrument(const char* name);
// Enters configuration mode and reads the image into g_pWorkingCfg; false when the image did
// not arrive whole (its message shown).
bool CfgReadConfig();
// For an exit handler: true from the moment CfgReadConfig sends "CONF" until, its wait over,
// it sets g_wConfigMode. The controller is in configuration mode from "CONF" on, so a process
// that ends inside that wait must still leave it.
bool CfgConfigModeCommandSent();
// Makes record the working record (its contents are copied into g_pWorkingCfg when it is
// another record) and sends it when its image differs from the reference. True when nothing
// needed sending or everything was sent. False when a write failed: nothing more is sent, the
// message is shown and the reference stays as it was, so that a later write sends again.
// The caller shows the progress dialog around it.
bool CfgWriteConfig(CfgRecord* record);
// For an exit handler that runs while a write sequence is cut short (the process ends in one of
// its waits): the controller expects the sequence's next step and would take the close step's
// "6" for one. The line feed that ends every write commits an image already burned; before the
// burn the controller drops the write at it. Either way it then takes commands again, holding
// the old image or the new one, never a mixture. Sends the line feed and waits its wait (through
// the link's sleeper) when "9" has gone out and the line feed not yet; else sends nothing. False
// when the line feed could not be sent.
bool CfgEndInterruptedWrite();
// Frees the working and reference records, leaves configuration mode if it was entered, closes the
// sessions and unloads VISA. Writes no configuration. The link has no user interface: the caller
// shows the progress dialog around this call, as it waits a second when configuration mode is left.
// With reopenName, when "6" or STX could not be sent (a lost connection, say), the controller is
// opened once more under that name in new sessions, and "6" and STX are sent again with their
// waits. False when they could not be sent: the controller may still be in configuration mode.
bool CfgCloseInstrument(const char* reopenName = nullptr);
// The last CfgCloseInstrument opened the controller again.
bool CfgCloseReopened();
// A write since the last CfgOpenInstrument stopped at a failed viWrite: the controller may hold
// its old configuration or the new one.
bool CfgWriteFailedInSession();
