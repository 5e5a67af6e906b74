#include "cli/controller.h"

#include "cli/interrupts.h"
#include "cli/status_name.h"
#include "config/cfg_image.h"
#include "link/instrument_link.h"
#include "link/protocol.h"
#include "link/session_state.h"
#include "platform/library.h"

#include <utility>

namespace cli {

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

MessageSink g_sink;
std::string g_resource;        // the controller of the command, for the statuses' meanings
SessionLock* g_lock = nullptr; // the lock of the open controller, marked in configuration mode

void Tell(const std::string& text) {
    if (g_sink) {
        g_sink(text);
    }
}

// The status of a failed VISA call, told after the message that names it in hex, by its name
// and what it means for the controller of the command.
void TellStatus(ViStatus status) {
    if (g_sink) {
        g_sink(ExplainVisaStatus(status, g_resource));
    }
}

} // namespace

const char* VisaLibraryName() {
    return TESSEL_VISA_LIBRARY;
}

void ConnectLink(Progress& progress, MessageSink sink) {
    g_sink = std::move(sink);
    CfgLinkEnvironment environment;
    environment.loader = &platform::SystemLibraryLoader();
    environment.sleeper = &progress;
    environment.showMessage = Tell;
    // The link's causes (a library that cannot be loaded or lacks a function, a bad name, a
    // failed call) go the same way as its messages, once, clear of the progress bar.
    environment.reportCause = Tell;
    environment.visaFailed = TellStatus;
    environment.visaLibraryName = TESSEL_VISA_LIBRARY;
    environment.configModeChanged = [](bool inConfigMode) {
        if (g_lock != nullptr) {
            g_lock->MarkConfigMode(inConfigMode);
        }
    };
    CfgSetLinkEnvironment(environment);
}

Controller::Controller(Progress& progress) : progress_(progress) {}

Controller::~Controller() {
    Close();
}

bool Controller::Open(const std::string& resource) {
    Close();
    resource_ = resource;
    g_resource = resource;
    inUse_ = false;
    closedAgain_ = false;
    lock_ = std::make_unique<SessionLock>(resource);
    if (lock_->state() != SessionLock::State::Held) {
        inUse_ = lock_->state() == SessionLock::State::InUse;
        Tell(lock_->Refusal());
        lock_.reset();
        return false;
    }
    abandoned_ = lock_->abandoned();
    g_lock = lock_.get();
    open_ = true;
    outputHold_.emplace();
    progress_.Begin("reading " + resource, kOpenWaitMs);
    CfgRecord* record = CfgOpenInstrument(resource.c_str());
    progress_.End();
    enteredConfigMode_ = g_wConfigMode == 1;
    return record != nullptr;
}

const CfgRecord& Controller::Held() const {
    return *g_pReferenceCfg;
}

CfgImage Controller::HeldImage() const {
    return CfgEncoded(*g_pReferenceCfg);
}

std::string Controller::Identification() const {
    return CfgLastIdentification().reply;
}

bool Controller::Write(const CfgRecord& record) {
    CfgRecord copy = record;
    progress_.Begin("writing " + resource_, kWriteWaitMs);
    const bool written = CfgWriteConfig(&copy);
    progress_.End();
    return written;
}

bool Controller::ReadBack(CfgImage* image) {
    progress_.Begin("reading back " + resource_, kReadWaitMs);
    const bool read = CfgReadConfig();
    progress_.End();
    if (!read) {
        return false;
    }
    *image = CfgEncoded(*g_pWorkingCfg);
    PutBe32(&g_pWorkingCfg->checksum, image->data() + kCfgChecksumOffset);
    CfgCopyNormalised(g_pWorkingCfg, g_pReferenceCfg);
    return true;
}

bool Controller::Close() {
    if (!open_) {
        return true;
    }
    open_ = false;
    bool left = true;
    {
        const ClosingScope closing(resource_);
        progress_.Begin("closing " + resource_, g_wConfigMode == 1 ? kCloseWaitMs : 0);
        left = CfgCloseInstrument(resource_.c_str());
        progress_.End();
        closedAgain_ = CfgCloseReopened();
    }
    // Released only now: the next session may start once this one has ended.
    g_lock = nullptr;
    lock_.reset();
    outputHold_.reset();
    return left;
}

} // namespace cli
