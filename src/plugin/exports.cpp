// The four exported functions. No exception leaves them; each runs with a QApplication, the
// host's or one of its own for the length of the call.
#include "plugin/qxgpibconf.h"

#include "framework/application_scope.h"
#include "framework/message_box.h"
#include "framework/owner_window.h"
#include "platform/library.h"
#include "plugin/configure_session.h"
#include "plugin/gpib_intf.h"

#include <exception>

#ifndef TESSEL_BUSIFCFG_LIBRARY
#error "TESSEL_BUSIFCFG_LIBRARY must name the GPIB driver configuration library"
#endif

extern "C" {

std::int32_t QXGPIBCONF_CALL ConfigureGpibVxi(std::uintptr_t resource, std::uint32_t interfaceType,
                                              std::uint32_t /*ignored*/) {
    try {
        // Inside the try, so a throwing constructor also ends as -1; declared before host, so it
        // is destroyed after it.
        fw::ApplicationScope app;
        if (!app.ok()) {
            return -1;
        }
        const fw::HostWindowScope host;
        return CfgRunConfigurationSession(resource, interfaceType);
    } catch (...) {
        // An exception must not cross the C interface into the host, so it becomes the same -1 as
        // a failed session.
        return -1;
    }
}

std::int32_t QXGPIBCONF_CALL ConfigureGpibIntf(std::uint32_t interfaceKey,
                                               std::uint32_t /*ignored1*/,
                                               std::uint32_t /*ignored2*/) {
    try {
        fw::ApplicationScope app;
        if (!app.ok()) {
            return -1;
        }
        const fw::HostWindowScope host;
        // reportCause stays empty, so the cause of a failure goes to standard error and the
        // message box shows only the general text.
        GpibIntfEnvironment environment;
        environment.loader = &platform::SystemLibraryLoader();
        environment.libraryName = TESSEL_BUSIFCFG_LIBRARY;
        environment.showMessage = fw::ShowMessage;
        // A -1 from the library's own function is passed on unchanged and looks like a failure
        // here.
        return CfgConfigureGpibIntf(interfaceKey, environment);
    } catch (...) {
        return -1;
    }
}

// Has nothing to do: loading the module has already run InitInstance.
std::int32_t QXGPIBCONF_CALL Initialize() {
    return 0;
}

std::int32_t QXGPIBCONF_CALL SetLanguage(std::uint32_t /*ignored*/) {
    return 0;
}

} // extern "C"
