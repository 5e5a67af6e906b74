#include "plugin/configure_session.h"

#include "framework/event_wait.h"
#include "framework/message_box.h"
#include "link/instrument_link.h"
#include "link/resource_name.h"
#include "pages/CCfgGPIB.h"
#include "pages/CCfgVXI.h"
#include "pages/advanced_pages.h"
#include "platform/library.h"
#include "session/CCfgWaitDlg.h"
#include "session/session.h"
#include "session/session_scope.h"

#include <QString>

#include <memory>

#ifndef TESSEL_VISA_LIBRARY
#error "TESSEL_VISA_LIBRARY must name the VISA library"
#endif

namespace {

void ConnectLink() {
    static fw::EventLoopSleeper sleeper;
    CfgLinkEnvironment environment;
    environment.loader = &platform::SystemLibraryLoader();
    environment.sleeper = &sleeper;
    environment.showMessage = fw::ShowMessage;
    environment.visaLibraryName = TESSEL_VISA_LIBRARY;
    CfgSetLinkEnvironment(environment);
}

// The close step runs under a progress dialog of its own. Without memory for the dialog it
// still runs: the controller must leave configuration mode.
void CloseInstrument() {
    try {
        CCfgWaitDlg wait;
        wait.Create();
        CfgCloseInstrument();
        wait.DestroyWindow();
    } catch (...) {
        CfgCloseInstrument();
    }
}

void ShowCouldNotConfigure() {
    try {
        fw::MessageBox(QString::fromLatin1(kCfgCouldNotConfigure));
    } catch (...) {
        // The result still tells the host.
    }
}

// The General sheet with its two pages, run modally. The result does not matter: OK and Cancel
// end the session alike, and what was not applied is dropped.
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
    g_sheetGeneral.DoModal();
}

// Everything of a session from the progress dialog to the end of the General sheet. False after
// a failure that ends the session with the general message. closeOwed tells whether the close
// step is to run: from the moment the controller may have been touched.
bool RunSession(std::uintptr_t resource, std::uint32_t interfaceType, CCfgWaitDlg& wait,
                bool& closeOwed) {
    wait.Create();

    char name[kCfgResourceNameSize] = {};
    g_viDefaultRM = 0;
    g_viInstr = 0;
    g_wConfigMode = 0;
    if (!CfgBuildResourceName(resource, interfaceType, name)) {
        return false;
    }

    closeOwed = true;
    CfgRecord* working = CfgOpenInstrument(name);
    const bool scratch = CfgCreateRecord(g_pScratchCfg);
    if (working == nullptr || !scratch) {
        return false;
    }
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
    CfgSetAdvancedPageList(&CfgMakeAdvancedPages);

    // Whatever fails or throws, from the progress dialog on (a message that cannot be built, the
    // pages, a sheet): the user is told, the controller leaves configuration mode, VISA is
    // unloaded and the records are freed.
    CCfgWaitDlg wait;
    bool closeOwed = false;
    bool ok = false;
    try {
        ok = RunSession(resource, interfaceType, wait, closeOwed);
    } catch (...) {
        // ok stays false.
    }
    if (!ok) {
        ShowCouldNotConfigure();
    }
    if (closeOwed) {
        CloseInstrument();
    }
    wait.DestroyWindow();
    return ok ? 0 : -1;
}
