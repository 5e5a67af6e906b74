// The application object, set up when the module is loaded; its InitInstance runs at once. (The
// two sheets are static objects of the session layer.)
#include "plugin/app.h"

#include "framework/message_box.h"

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

ModuleLifetime g_moduleLifetime;

} // namespace
