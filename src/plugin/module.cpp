// The module's static objects, set up when it is loaded, in this order: the two sheets, then
// the application object, whose InitInstance runs at once.
#include "plugin/app.h"
#include "plugin/session.h"

#include "framework/message_box.h"

fw::PropertySheet g_sheetGeneral;
fw::PropertySheet g_sheetAdvanced;
CCfgApp theApp;

bool CCfgApp::InitInstance() {
    fw::SetApplicationName(QStringLiteral("QLN"));
    return true;
}

void CCfgApp::ExitInstance() {}

namespace {

// Runs InitInstance at load and ExitInstance at unload.
struct ModuleLifetime {
    ModuleLifetime() { theApp.InitInstance(); }
    ~ModuleLifetime() { theApp.ExitInstance(); }
    ModuleLifetime(const ModuleLifetime&) = delete;
    ModuleLifetime& operator=(const ModuleLifetime&) = delete;
};

const ModuleLifetime lifetime;

} // namespace
