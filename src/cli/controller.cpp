#include "cli/controller.h"

#include "config/cfg_image.h"
#include "link/instrument_link.h"
#include "link/protocol.h"
#include "link/session_state.h"
#include "platform/library.h"

#include <utility>

#ifndef TESSEL_VISA_LIBRARY
#error "TESSEL_VISA_LIBRARY must name the VISA library"
#endif

namespace {

// The waits of each step, as the link makes them.
constexpr unsigned kOpenWaitMs =
    kCfgCmdIdentify.waitMs + kCfgCmdEnterConfigMode.waitMs + kCfgCmdRequestImage.waitMs;
constexpr unsigned kReadWaitMs = kCfgCmdEnterConfigMode.waitMs + kCfgCmdRequestImage.waitMs;
constexpr unsigned kWriteWaitMs = kCfgCmdAnnounceWrite.waitMs + kCfgImageWriteWaitMs +
                                  kCfgCmdAfterImage.waitMs + kCfgCmdEndOfWrite.waitMs;
constexpr unsigned kCloseWaitMs = kCfgCmdLeaveConfigMode.waitMs + kCfgCmdEndOfSession.waitMs;

CfgMessageSink g_sink;

void Tell(const std::string& text) {
    if (g_sink) {
        g_sink(text);
    }
}

CfgImage Encoded(CfgRecord record) {
    CfgImage image{};
    CfgEncode(&record, image);
    return image;
}

} // namespace

const char* CfgVisaLibraryName() {
    return TESSEL_VISA_LIBRARY;
}

CfgMessageSink CfgReplaceMessageSink(CfgMessageSink sink) {
    std::swap(g_sink, sink);
    return sink;
}

void CfgConnectLink(CfgProgress& progress, CfgMessageSink sink) {
    g_sink = std::move(sink);
    CfgLinkEnvironment environment;
    environment.loader = &platform::SystemLibraryLoader();
    environment.sleeper = &progress;
    environment.showMessage = [](const std::string& text) { Tell(text); };
    // The link's causes (a library that cannot be loaded or lacks a function, a bad name, a
    // failed call) go the same way as its messages, once, clear of the progress bar.
    environment.reportCause = [](const std::string& text) { Tell(text); };
    environment.visaLibraryName = TESSEL_VISA_LIBRARY;
    CfgSetLinkEnvironment(environment);
}

CfgController::CfgController(CfgProgress& progress) : progress_(progress) {}

CfgController::~CfgController() {
    Close();
}

bool CfgController::Open(const std::string& resource) {
    Close();
    resource_ = resource;
    open_ = true;
    progress_.Begin("reading " + resource, kOpenWaitMs);
    CfgRecord* record = CfgOpenInstrument(resource.c_str());
    progress_.End();
    return record != nullptr;
}

const CfgRecord& CfgController::Held() const {
    return *g_pReferenceCfg;
}

CfgImage CfgController::HeldImage() const {
    return Encoded(*g_pReferenceCfg);
}

std::string CfgController::Identification() const {
    return CfgLastIdentification().reply;
}

bool CfgController::Write(const CfgRecord& record) {
    CfgRecord copy = record;
    progress_.Begin("writing " + resource_, kWriteWaitMs);
    const bool written = CfgWriteConfig(&copy);
    progress_.End();
    return written;
}

bool CfgController::VerifyHolds(const CfgRecord& expected) {
    progress_.Begin("reading back " + resource_, kReadWaitMs);
    const bool read = CfgReadConfig();
    progress_.End();
    if (!read) {
        return false;
    }
    // The image as the controller sent it: its checksum as stored, not as recomputed.
    CfgImage held = Encoded(*g_pWorkingCfg);
    PutBe32(&g_pWorkingCfg->checksum, held.data() + kCfgChecksumOffset);
    CfgCopyNormalised(g_pWorkingCfg, g_pReferenceCfg);
    if (held != Encoded(expected)) {
        Tell(resource_ + " does not hold the configuration that was written");
        return false;
    }
    return true;
}

void CfgController::Close() {
    if (!open_) {
        return;
    }
    open_ = false;
    progress_.Begin("closing " + resource_, g_wConfigMode == 1 ? kCloseWaitMs : 0);
    CfgCloseInstrument();
    progress_.End();
}
