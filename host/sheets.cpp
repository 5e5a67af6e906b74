#include "sheets.h"

#include "cli/commands.h"
#include "cli/outside_text.h"
#include "cli/rack.h"
#include "cli/session_lock.h"
#include "desktop_identity.h"
#include "display_probe.h"
#include "link/resource_name.h"
#include "platform/library.h"
#include "plugin/qxgpibconf.h"
#include "sheet_signals.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char g_name[] = "quillon";
char* g_argv[] = {g_name, nullptr};

// The resource value the module takes: the packed address, or the name's text for type 7.
std::uintptr_t Resource(const SheetCall& call) {
    if (call.interfaceType == 7) {
        return reinterpret_cast<std::uintptr_t>(call.resourceName.c_str());
    }
    return call.resource;
}

// Another session holds the controller, or its lock cannot be taken: said on standard error
// and in a message box, with the caption of the module's.
void Refuse(const std::string& refusal) {
    std::fprintf(stderr, "quillon: %s\n", refusal.c_str());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("QLN"),
                    QString::fromStdString(refusal + "."), QMessageBox::Ok);
    box.exec();
}

int CallModule(const platform::LoadedLibrary& module, const std::string& modulePath,
               const SheetCall& call) {
    if (call.interface) {
        const auto configure = module.Find<ConfigureGpibIntfFn>("ConfigureGpibIntf");
        if (configure == nullptr) {
            std::fprintf(stderr, "quillon: %s has no ConfigureGpibIntf\n", modulePath.c_str());
            return cli::kExitUsage;
        }
        return configure(call.key, 0, 0);
    }
    const auto configure = module.Find<ConfigureGpibVxiFn>("ConfigureGpibVxi");
    if (configure == nullptr) {
        std::fprintf(stderr, "quillon: %s has no ConfigureGpibVxi\n", modulePath.c_str());
        return cli::kExitUsage;
    }
    return configure(Resource(call), call.interfaceType, 0);
}

} // namespace

// The module in its installed folder (named at build time relative to the program's, so that a
// moved installation works), else in ../lib (the build tree) or beside the program (Windows),
// else by the library search path.
std::string DefaultModulePath() {
    std::error_code error;
    const std::filesystem::path self = cli::SelfPath();
    if (self.is_absolute()) {
        const std::filesystem::path bindir = self.parent_path();
        for (const std::filesystem::path& folder :
             {bindir / TESSEL_MODULE_DIR_FROM_BINDIR, bindir.parent_path() / "lib", bindir}) {
            const auto module = (folder / TESSEL_MODULE_FILE_NAME).lexically_normal();
            if (std::filesystem::exists(module, error)) {
                return module.string();
            }
        }
    }
    return TESSEL_MODULE_FILE_NAME;
}

int RunSheets(std::string modulePath, const SheetCall& call) {
    DisplayHold display;
    if (const std::string problem = DisplayProblem(display); !problem.empty()) {
        std::fprintf(stderr,
                     "quillon: there is no display to show the configuration on (%s); run it\n"
                     "on a desktop session or under a virtual display, e.g. xvfb-run -a quillon "
                     "...\n",
                     problem.c_str());
        return cli::kExitUsage;
    }
    // The module uses this application rather than one of its own, so that the signals below
    // reach its loop and the module's word on the close step reaches this function.
    g_argc = 1;
    QApplication app(g_argc, g_argv);
    window::IdentifyApplication();
    display.Release();
    const SheetSignals sheetSignals;

    // One session per controller, from before the module's first command until it returns. A
    // name that cannot be built goes to the module, which refuses it with its own message.
    std::unique_ptr<cli::SessionLock> lock;
    char name[kCfgResourceNameSize] = {};
    if (!call.interface && CfgBuildResourceName(Resource(call), call.interfaceType, name)) {
        lock = std::make_unique<cli::SessionLock>(name);
        if (lock->state() != cli::SessionLock::State::Held) {
            Refuse(lock->Refusal());
            return cli::kExitFailed;
        }
        if (!lock->abandoned().empty()) {
            std::fprintf(stderr, "quillon: warning: %s\n",
                         cli::EscapeControls(lock->abandoned()).c_str());
        }
        // The module enters configuration mode as soon as it has identified the controller,
        // and tells only at its end whether it left it.
        lock->MarkConfigMode(true);
    }

    if (modulePath.empty()) {
        modulePath = DefaultModulePath();
    }
    int result = cli::kExitUsage;
    {
        // The module, loaded for the length of one call.
        const platform::LoadedLibrary module(modulePath);
        if (module.handle() == nullptr) {
            std::fprintf(stderr, "quillon: cannot load the configuration module %s: %s\n",
                         modulePath.c_str(), platform::SystemLibraryLoader().LastError().c_str());
            return cli::kExitUsage;
        }
        if (sheetSignals.received() == 0) {
            result = CallModule(module, modulePath, call);
        }
    }
    const QVariant leftProperty = app.property(kQxgpibconfConfigModeLeftProperty);
    const bool left = !leftProperty.isValid() || leftProperty.toBool();
    if (lock != nullptr && left) {
        lock->MarkConfigMode(false);
        if (!lock->abandoned().empty()) {
            std::fprintf(stderr, "quillon: note: %s has now left configuration mode\n",
                         cli::EscapeControls(lock->controller()).c_str());
        }
    }
    if (sheetSignals.received() != 0) {
        return 128 + sheetSignals.received();
    }
    if (!left) {
        return kSheetsExitStillInConfigMode;
    }
    return result;
}
