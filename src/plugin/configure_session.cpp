#include "plugin/configure_session.h"

#include "framework/event_wait.h"
#include "framework/message_box.h"
#include "link/instrument_link.h"
#include "link/resource_name.h"
#include "pages/CCfgGPIB.h"
#include "pages/CCfgVXI.h"
#include "platform/library.h"
#include "plugin/session.h"

#include <QString>

#include <memory>
#include <new>

#ifndef TESSEL_VISA_LIBRARY
#error "TESSEL_VISA_LIBRARY must name the VISA library"
#endif

namespace {

bool g_sessionRunning = false;

void ConnectLink() {
    static fw::EventLoopSleeper sleeper;
    CfgLinkEnvironment environment;
    environment.loader = &platform::SystemLibraryLoader();
    environment.sleeper = &sleeper;
    environment.showMessage = fw::ShowMessage;
    environment.visaLibraryName = TESSEL_VISA_LIBRARY;
    CfgSetLinkEnvironment(environment);
}

// The close step runs under a progress dialog of its own.
void CloseInstrument() {
    CCfgWaitDlg wait;
    wait.Create();
    CfgCloseInstrument();
    wait.DestroyWindow();
}

void Fail(CCfgWaitDlg& wait, bool close) {
    fw::MessageBox(QString::fromLatin1(kCfgCouldNotConfigure));
    if (close) {
        CloseInstrument();
    }
    wait.DestroyWindow();
}

// The General sheet with its two pages, run modally; returns after the instrument has been
// released.
void RunGeneralSheet(CCfgWaitDlg& wait) {
    auto gpib = std::make_unique<CCfgGPIB>();
    auto vxi = std::make_unique<CCfgVXI>();
    g_sheetGeneral.SetTitle(QStringLiteral("Tessel : General Configuration"));
    g_sheetGeneral.AddPage(gpib.get());
    g_sheetGeneral.AddPage(vxi.get());
    struct RemovePages {
        CCfgGPIB* gpib;
        CCfgVXI* vxi;
        ~RemovePages() {
            g_sheetGeneral.RemovePage(gpib);
            g_sheetGeneral.RemovePage(vxi);
        }
    } removePages{gpib.get(), vxi.get()};
    wait.DestroyWindow();
    // The result does not matter: OK and Cancel end the session alike, and what was not
    // applied is dropped.
    g_sheetGeneral.DoModal();
    CloseInstrument();
}

} // namespace

std::int32_t CfgRunConfigurationSession(std::uintptr_t resource, std::uint32_t interfaceType) {
    if (g_sessionRunning) {
        fw::MessageBox(QString::fromLatin1(kCfgCouldNotConfigure));
        return -1;
    }
    g_sessionRunning = true;
    struct EndSession {
        ~EndSession() { g_sessionRunning = false; }
    } endSession;

    ConnectLink();
    CCfgWaitDlg wait;
    wait.Create();

    char name[kCfgResourceNameSize] = {};
    g_viDefaultRM = 0;
    g_viInstr = 0;
    g_wConfigMode = 0;
    if (!CfgBuildResourceName(resource, interfaceType, name)) {
        Fail(wait, false);
        return -1;
    }

    CfgRecord* working = CfgOpenInstrument(name);
    g_pScratchCfg = new (std::nothrow) CfgRecord;
    if (working == nullptr || g_pScratchCfg == nullptr) {
        Fail(wait, true);
        return -1;
    }

    try {
        RunGeneralSheet(wait);
    } catch (const std::bad_alloc&) {
        // The pages could not be built: end like a failed open, with the instrument released.
        Fail(wait, true);
        return -1;
    }
    return 0;
}
