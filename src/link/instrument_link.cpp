// Identifying the controller, reading its configuration in configuration mode, writing it back
// and releasing it. The bytes, counts and waits are those of link/protocol.h.
#include "link/instrument_link.h"

#include "config/cfg_image.h"
#include "link/link_internal.h"
#include "link/protocol.h"
#include "link/session_state.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

CfgLinkEnvironment g_linkEnvironment;
CfgIdentification g_identification;
// From the moment "9" goes out until the line feed that ends the write has, or the write has
// stopped at a failed viWrite.
bool g_endOfWriteOwed = false;
// The last close step opened the controller again to leave configuration mode.
bool g_closeReopened = false;
// A write of this session stopped at a failed viWrite.
bool g_writeFailed = false;
// From the moment "CONF" goes out until g_wConfigMode is set after its wait.
bool g_configModeCommandSent = false;

void Show(const std::string& text) {
    if (g_linkEnvironment.showMessage) {
        g_linkEnvironment.showMessage(text);
    }
}

// After the message or cause of a failed VISA call: its status, for a host that explains it.
void TellFailed(ViStatus status) {
    if (status < VI_SUCCESS && g_linkEnvironment.visaFailed) {
        g_linkEnvironment.visaFailed(status);
    }
}

void Wait(unsigned milliseconds) {
    if (milliseconds == 0) {
        return;
    }
    platform::Sleeper* sleeper = g_linkEnvironment.sleeper;
    (sleeper != nullptr ? *sleeper : platform::ThreadSleeper()).Sleep(milliseconds);
}

// A status as the messages print it with %x.
unsigned Hex(ViStatus status) {
    return static_cast<unsigned>(status);
}

ViStatus Write(const ViByte* bytes, ViUInt32 count) {
    return g_visa.viWrite(g_viInstr, bytes, count, nullptr);
}

// Sends the command's bytes; the caller waits.
ViStatus Send(const CfgCommand& command) {
    return Write(reinterpret_cast<const ViByte*>(command.bytes.data()),
                 static_cast<ViUInt32>(command.bytes.size()));
}

// A command as a cause names it: its text, or its byte in hex.
std::string Shown(std::string_view bytes) {
    if (bytes.size() == 1 && (bytes[0] < 0x20 || bytes[0] > 0x7E)) {
        return CfgFormat("0x%02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[0])));
    }
    // Built by appending: GCC 12 at -O3 takes the chain of + for an overlapping copy
    // (-Wrestrict).
    std::string quoted(1, '"');
    quoted.append(bytes);
    quoted.push_back('"');
    return quoted;
}

// For the steps whose status does not stop the session: it goes on, and only the cause is
// told. False when the command was not sent.
bool SendAndWait(const CfgCommand& command) {
    const ViStatus status = Send(command);
    if (status < VI_SUCCESS) {
        CfgReportCause(
            CfgFormat("viWrite of %s returned 0x%x", Shown(command.bytes).c_str(), Hex(status)));
        TellFailed(status);
    }
    Wait(command.waitMs);
    return status >= VI_SUCCESS;
}

bool Close(ViSession session) {
    const ViStatus status = g_visa.viClose(session);
    if (status < VI_SUCCESS) {
        CfgReportCause(
            CfgFormat("viClose(%u) returned 0x%x", static_cast<unsigned>(session), Hex(status)));
        TellFailed(status);
    }
    return status >= VI_SUCCESS;
}

bool Bound() {
    return g_hVisaLib != nullptr;
}

void TellConfigMode(bool inConfigMode) {
    if (g_linkEnvironment.configModeChanged) {
        g_linkEnvironment.configModeChanged(inConfigMode);
    }
}

// "6" and STX, each with its wait, both sent whatever the first one's status: either may reach
// the controller. True when both went out.
bool LeaveConfigMode() {
    bool left = SendAndWait(kCfgCmdLeaveConfigMode);
    left = SendAndWait(kCfgCmdEndOfSession) && left;
    if (left) {
        TellConfigMode(false);
    }
    return left;
}

// Leaves configuration mode if it was entered and closes both sessions. False when "6" or STX
// could not be sent.
bool CloseSessions() {
    bool left = true;
    if (g_viInstr != 0) {
        if (g_wConfigMode == 1) {
            left = LeaveConfigMode();
        }
        Close(g_viInstr);
    }
    if (g_viDefaultRM != 0) {
        Close(g_viDefaultRM);
    }
    g_viInstr = 0;
    g_viDefaultRM = 0;
    return left;
}

// New sessions to the controller, only to send "6" and STX again. True when both went out.
bool ReopenAndLeave(const char* name) {
    ViStatus status = g_visa.viOpenDefaultRM(&g_viDefaultRM);
    if (status < VI_SUCCESS) {
        CfgReportCause(CfgFormat("viOpenDefaultRM returned 0x%x", Hex(status)));
        TellFailed(status);
        g_viDefaultRM = 0;
        return false;
    }
    status = g_visa.viOpen(g_viDefaultRM, name, kCfgOpenAccessMode, kCfgOpenTimeout, &g_viInstr);
    if (status < VI_SUCCESS) {
        CfgReportCause(CfgFormat("viOpen of %s returned 0x%x", name, Hex(status)));
        TellFailed(status);
        g_viInstr = 0;
        CloseSessions();
        return false;
    }
    g_wConfigMode = 1;
    return CloseSessions();
}

// The write stopped at a failed viWrite: nothing more is sent, and the reference goes back to
// what the controller held before, so that a later write sends the configuration again.
bool WriteFailed(ViStatus status, const CfgRecord& referenceBefore) {
    g_endOfWriteOwed = false;
    g_writeFailed = true;
    *g_pReferenceCfg = referenceBefore;
    Show(CfgFormat(kCfgMsgImageWrite, Hex(status)));
    TellFailed(status);
    return false;
}

} // namespace

std::string CfgFormat(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

const CfgLinkEnvironment& CfgLinkEnv() {
    return g_linkEnvironment;
}

void CfgReportCause(const std::string& cause) {
    if (g_linkEnvironment.reportCause) {
        g_linkEnvironment.reportCause(cause);
        return;
    }
    std::fprintf(stderr, "qxgpibconf: %s\n", cause.c_str());
    std::fflush(stderr);
}

void CfgSetLinkEnvironment(const CfgLinkEnvironment& environment) {
    g_linkEnvironment = environment;
}

const CfgIdentification& CfgLastIdentification() {
    return g_identification;
}

bool CfgRevisionAccepted(const CfgIdentification& identification) {
    // The numbers count as signed 32-bit values; the sum is formed without overflow.
    const long long software =
        static_cast<long long>(static_cast<std::int32_t>(identification.major)) * 16 +
        static_cast<std::int32_t>(identification.minor);
    return identification.parsed && software >= kCfgMinSoftwareVersion &&
           static_cast<std::int32_t>(identification.hardware) >= kCfgMinHardwareRevision;
}

bool CfgIdentifyInstrument(const char* name) {
    char reply[kCfgReplyBufferSize] = {};
    g_identification = CfgIdentification{};

    if (name == nullptr) {
        CfgReportCause("no resource name to open");
        return false;
    }
    if (CfgVisaLoad() != 0) {
        return false; // the caller's general message is all the user sees; the cause is told
    }

    ViStatus status = g_visa.viOpenDefaultRM(&g_viDefaultRM);
    if (status < VI_SUCCESS) {
        Show(CfgFormat(kCfgMsgOpenDefaultRM, Hex(status)));
        TellFailed(status);
        return false;
    }
    status = g_visa.viOpen(g_viDefaultRM, name, kCfgOpenAccessMode, kCfgOpenTimeout, &g_viInstr);
    if (status < VI_SUCCESS) {
        Show(CfgFormat(kCfgMsgOpen, name, Hex(status)));
        TellFailed(status);
        return false;
    }

    status = Send(kCfgCmdIdentify);
    if (status < VI_SUCCESS) {
        Show(CfgFormat(kCfgMsgIdnWrite, Hex(status)));
        TellFailed(status);
        return false;
    }
    Wait(kCfgCmdIdentify.waitMs);
    ViUInt32 replyCount = 0;
    status =
        g_visa.viRead(g_viInstr, reinterpret_cast<ViBuf>(reply), kCfgReplyReadCount, &replyCount);
    if (status < VI_SUCCESS) {
        Show(CfgFormat(kCfgMsgIdnRead, Hex(status)));
        TellFailed(status);
        return false;
    }
    g_identification.reply = reply;
    if (std::sscanf(reply, kCfgIdnScanFormat, &g_identification.major, &g_identification.minor,
                    &g_identification.hardware) != kCfgIdnScanFields) {
        Show(kCfgMsgIdnParse);
        return false;
    }
    g_identification.parsed = true;
    return true;
}

CfgRecord* CfgOpenInstrument(const char* name) {
    g_writeFailed = false;
    if (!CfgIdentifyInstrument(name)) {
        return nullptr;
    }
    if (!CfgRevisionAccepted(g_identification)) {
        Show(CfgFormat(kCfgMsgRevision, g_identification.major, g_identification.minor,
                       g_identification.hardware));
        return nullptr;
    }

    if (!CfgCreateRecord(g_pWorkingCfg) || !CfgCreateRecord(g_pReferenceCfg)) {
        CfgReportCause("out of memory for the configuration records");
        return nullptr;
    }
    if (!CfgReadConfig()) {
        return nullptr;
    }
    CfgCopyNormalised(g_pWorkingCfg, g_pReferenceCfg);
    return g_pWorkingCfg;
}

bool CfgReadConfig() {
    if (!Bound() || g_pWorkingCfg == nullptr) {
        return false;
    }
    TellConfigMode(true);
    g_configModeCommandSent = true;
    SendAndWait(kCfgCmdEnterConfigMode);
    g_wConfigMode = 1;
    g_configModeCommandSent = false;
    SendAndWait(kCfgCmdRequestImage);

    CfgImage image{};
    ViUInt32 count = 0;
    const ViStatus status = g_visa.viRead(g_viInstr, image.data(), kCfgImageReadCount, &count);
    // Only a whole image is decoded: anything less is never shown or written back.
    if (status < VI_SUCCESS || count != kCfgImageReadCount) {
        Show(CfgFormat(kCfgMsgImageRead, Hex(status), count));
        TellFailed(status);
        return false;
    }
    CfgDecode(image, g_pWorkingCfg);
    return true;
}

bool CfgConfigModeCommandSent() {
    return g_configModeCommandSent;
}

bool CfgWriteConfig(CfgRecord* record) {
    if (record == nullptr || !Bound() || g_pWorkingCfg == nullptr || g_pReferenceCfg == nullptr) {
        return false;
    }
    if (record != g_pWorkingCfg) {
        *g_pWorkingCfg = *record;
    }
    if (CfgImagesDiffer(g_pWorkingCfg, g_pReferenceCfg) == 0) {
        return true; // the controller holds this configuration already
    }
    const CfgRecord referenceBefore = *g_pReferenceCfg;

    g_endOfWriteOwed = true;
    ViStatus status = Send(kCfgCmdAnnounceWrite);
    if (status < VI_SUCCESS) {
        return WriteFailed(status, referenceBefore);
    }
    Wait(kCfgCmdAnnounceWrite.waitMs);

    // The reference becomes what is being written.
    CfgImage image{};
    CfgEncode(g_pWorkingCfg, image);
    CfgDecode(image, g_pReferenceCfg);
    status = Write(image.data(), static_cast<ViUInt32>(image.size()));
    if (status < VI_SUCCESS) {
        return WriteFailed(status, referenceBefore);
    }
    Wait(kCfgImageWriteWaitMs);

    for (const CfgCommand* command : {&kCfgCmdAfterImage, &kCfgCmdEndOfWrite}) {
        status = Send(*command);
        if (status < VI_SUCCESS) {
            return WriteFailed(status, referenceBefore);
        }
        g_endOfWriteOwed = command != &kCfgCmdEndOfWrite;
        Wait(command->waitMs);
    }
    return true;
}

bool CfgEndInterruptedWrite() {
    const bool owed = g_endOfWriteOwed;
    g_endOfWriteOwed = false;
    if (!owed || !Bound() || g_viInstr == 0) {
        return true;
    }
    return SendAndWait(kCfgCmdEndOfWrite);
}

bool CfgCloseInstrument(const char* reopenName) {
    CfgReleaseRecords();
    g_endOfWriteOwed = false;
    g_closeReopened = false;
    bool left = true;
    if (Bound()) {
        const bool inConfigMode = g_viInstr != 0 && g_wConfigMode == 1;
        left = CloseSessions();
        if (!left && inConfigMode && reopenName != nullptr) {
            // A lost connection takes the session's last commands with it: once more, afresh.
            g_closeReopened = true;
            left = ReopenAndLeave(reopenName);
        }
    }
    g_viInstr = 0;
    g_viDefaultRM = 0;
    g_wConfigMode = 0;
    CfgVisaUnload();
    return left;
}

bool CfgCloseReopened() {
    return g_closeReopened;
}

bool CfgWriteFailedInSession() {
    return g_writeFailed;
}
