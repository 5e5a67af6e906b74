#include "plugin/configure_session.h"

#include "config/cfg_image.h"
#include "framework/message_box.h"
#include "link/instrument_link.h"
#include "link/resource_name.h"
#include "pages/general_sheet.h"
#include "platform/library.h"
#include "plugin/exit_close.h"
#include "plugin/qxgpibconf.h"
#include "session/CCfgWaitDlg.h"
#include "session/session.h"
#include "session/session_scope.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <optional>

#ifndef TESSEL_VISA_LIBRARY
#error "TESSEL_VISA_LIBRARY must name the VISA library"
#endif

namespace {

void ConnectLink() {
    static CfgSessionSleeper sleeper;
    CfgLinkEnvironment environment;
    environment.loader = &platform::SystemLibraryLoader();
    environment.sleeper = &sleeper;
    environment.showMessage = fw::ShowMessage;
    environment.visaLibraryName = TESSEL_VISA_LIBRARY;
    CfgSetLinkEnvironment(environment);
}

// The close step runs under a progress dialog of its own. Without memory for the dialog it
// still runs: the controller must leave configuration mode. False when it may not have.
bool CloseInstrument() {
    try {
        CCfgWaitDlg wait;
        wait.Create();
        const bool left = CfgCloseSession();
        wait.DestroyWindow();
        return left;
    } catch (...) {
        return CfgCloseSession();
    }
}

void ShowMessage(const char* text) {
    try {
        fw::MessageBox(QString::fromLatin1(text));
    } catch (...) {
        // The result, or the application's property, still tells the host.
    }
}

void ShowCouldNotConfigure() {
    ShowMessage(kCfgCouldNotConfigure);
}

// Whether the last close step took the controller out of configuration mode, on the
// application object for the host; unset while a session runs.
void TellHost(std::optional<bool> left) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->setProperty(kQxgpibconfConfigModeLeftProperty, left ? QVariant(*left) : QVariant());
    }
}

// What the session read and what the controller holds after it, for the host to summarise;
// nothing when no configuration was read. Taken before the close step frees the records.
struct SessionImages {
    QVariant read;
    QVariant held;
    QVariant writeFailed;
};

SessionImages ImagesOfSession(const CfgImage& read) {
    SessionImages images;
    if (g_pReferenceCfg == nullptr) {
        return images;
    }
    const CfgImage held = CfgEncoded(*g_pReferenceCfg);
    images.read =
        QByteArray(reinterpret_cast<const char*>(read.data()), static_cast<qsizetype>(read.size()));
    images.held =
        QByteArray(reinterpret_cast<const char*>(held.data()), static_cast<qsizetype>(held.size()));
    images.writeFailed = CfgWriteFailedInSession();
    return images;
}

void TellHostImages(const SessionImages& images) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->setProperty(kQxgpibconfImageReadProperty, images.read);
        app->setProperty(kQxgpibconfImageHeldProperty, images.held);
        app->setProperty(kQxgpibconfWriteFailedProperty, images.writeFailed);
    }
}

// After the sheets have closed: the person learns that the controller may still be in
// configuration mode, and a terminal's user too.
void ShowStillInConfigurationMode(const char* name) {
    std::fprintf(stderr, "qxgpibconf: %s may still be in configuration mode: %s\n", name,
                 "sending \"6\" or STX failed");
    std::fflush(stderr);
    ShowMessage(kCfgStillInConfigurationMode);
}

// The General sheet with its two pages, run modally once the progress dialog is down. The
// result does not matter: OK and Cancel end the session alike, and what was not applied is
// dropped.
void RunGeneralSheet(CCfgWaitDlg& wait) {
    const auto gpib = std::make_unique<CCfgGPIB>();
    const auto vxi = std::make_unique<CCfgVXI>();
    CfgRunGeneralSheet(*gpib, *vxi, [&wait] { wait.DestroyWindow(); });
}

// Everything of a session from the progress dialog to the end of the General sheet. False after
// a failure that ends the session with the general message. closeOwed tells whether the close
// step is to run: from the moment the controller may have been touched.
bool RunSession(std::uintptr_t resource, std::uint32_t interfaceType, CCfgWaitDlg& wait,
                char (&name)[kCfgResourceNameSize], CfgExitCloseScope& exitClose, bool& closeOwed,
                CfgImage& read) {
    wait.Create();

    g_viDefaultRM = 0;
    g_viInstr = 0;
    g_wConfigMode = 0;
    if (!CfgBuildResourceName(resource, interfaceType, name)) {
        return false;
    }

    closeOwed = true;
    CfgRecord* working = CfgOpenInstrument(name);
    exitClose.OpenStepDone();
    const bool scratch = CfgCreateScratchRecord();
    if (working == nullptr || !scratch) {
        return false;
    }
    read = CfgEncoded(*g_pReferenceCfg);
    RunGeneralSheet(wait);
    return true;
}

} // namespace

std::int32_t CfgRunConfigurationSession(std::uintptr_t resource, std::uint32_t interfaceType) {
    const CfgSessionScope session;
    if (!session.ok()) {
        ShowCouldNotConfigure();
        return -1;
    }

    ConnectLink();

    // Whatever fails or throws, from the progress dialog on (a message that cannot be built, the
    // pages, a sheet): the user is told, the controller leaves configuration mode, VISA is
    // unloaded and the records are freed.
    TellHost(std::nullopt);
    TellHostImages({});
    char name[kCfgResourceNameSize] = {};
    // Until the session ends, an exit of the process still runs the close step.
    CfgExitCloseScope exitClose(name);
    CCfgWaitDlg wait;
    bool closeOwed = false;
    bool ok = false;
    CfgImage read{};
    try {
        ok = RunSession(resource, interfaceType, wait, name, exitClose, closeOwed, read);
    } catch (...) {
        // ok stays false.
    }
    SessionImages images;
    try {
        images = ok ? ImagesOfSession(read) : SessionImages{};
    } catch (...) {
        // Only the host's summary is lost.
    }
    if (!ok) {
        ShowCouldNotConfigure();
    }
    bool left = true;
    if (closeOwed) {
        left = CloseInstrument();
    }
    wait.DestroyWindow();
    if (!left) {
        ShowStillInConfigurationMode(name);
    }
    TellHostImages(images);
    TellHost(left);
    return ok ? 0 : -1;
}
