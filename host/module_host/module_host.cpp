#include "module_host.h"

#include "cli/session_lock.h"
#include "link/resource_name.h"
#include "module_path.h"
#include "platform/library.h"
#include "plugin/qxgpibconf.h"

#include <QApplication>
#include <QVariant>

#include <optional>
#include <utility>

namespace module_host {

namespace {

// The resource value the module takes: the packed address, or the name's text for type 7.
std::uintptr_t Resource(const ModuleCall& call) {
    if (call.interfaceType == kTypeResourceName) {
        return reinterpret_cast<std::uintptr_t>(call.resourceName.c_str());
    }
    return call.resource;
}

// The name the controller's lock goes by; none for an interface or a name the module refuses.
std::optional<std::string> LockName(const ModuleCall& call) {
    char name[kCfgResourceNameSize] = {};
    if (call.interface || !CfgBuildResourceName(Resource(call), call.interfaceType, name)) {
        return std::nullopt;
    }
    return std::string(name);
}

// The module's word, left on the application by the call.
void ReadModuleWord(ConfigureResult& outcome) {
    const QVariant left = qApp->property(kQxgpibconfConfigModeLeftProperty);
    outcome.leftConfigMode = !left.isValid() || left.toBool();
    outcome.imageRead = qApp->property(kQxgpibconfImageReadProperty).toByteArray();
    outcome.imageHeld = qApp->property(kQxgpibconfImageHeldProperty).toByteArray();
    outcome.writeFailed = qApp->property(kQxgpibconfWriteFailedProperty).toBool();
}

} // namespace

ModuleCall InstrumentCall(std::string resourceName) {
    ModuleCall call;
    call.interfaceType = kTypeResourceName;
    call.resourceName = std::move(resourceName);
    return call;
}

ModuleCall InterfaceCall(std::uint32_t key) {
    ModuleCall call;
    call.interface = true;
    call.key = key;
    return call;
}

ModuleHost::ModuleHost(std::string modulePath)
    : modulePath_(modulePath.empty() ? DefaultModulePath() : std::move(modulePath)) {}

ConfigureResult ModuleHost::Configure(const ModuleCall& call, const CallSteps& steps) const {
    const std::optional<std::string> name = LockName(call);
    if (!name) {
        return Call(call, steps);
    }
    // One session per controller, from before the module's first command until it returns.
    cli::SessionLock lock(*name);
    if (lock.state() != cli::SessionLock::State::Held) {
        ConfigureResult refused;
        refused.refused = true;
        refused.problem = QString::fromStdString(lock.Refusal());
        return refused;
    }
    if (steps.locked) {
        steps.locked(lock.abandoned());
    }
    // The module enters configuration mode once it has identified the controller, and tells
    // only at its end whether it left it.
    lock.MarkConfigMode(true);
    ConfigureResult outcome = Call(call, steps);
    if (outcome.leftConfigMode) {
        lock.MarkConfigMode(false);
    }
    outcome.controller = lock.controller();
    outcome.abandoned = QString::fromStdString(lock.abandoned());
    return outcome;
}

ConfigureResult ModuleHost::Call(const ModuleCall& call, const CallSteps& steps) const {
    ConfigureResult outcome;
    const platform::LoadedLibrary module(modulePath_);
    if (module.handle() == nullptr) {
        outcome.problem =
            QStringLiteral("cannot load the configuration module %1: %2")
                .arg(QString::fromStdString(modulePath_), QString::fromStdString(module.error()));
        return outcome;
    }
    const char* function = call.interface ? "ConfigureGpibIntf" : "ConfigureGpibVxi";
    // Only the function the call needs is looked for.
    const auto vxi = call.interface ? nullptr : module.Find<ConfigureGpibVxiFn>(function);
    const auto intf = call.interface ? module.Find<ConfigureGpibIntfFn>(function) : nullptr;
    if (vxi == nullptr && intf == nullptr) {
        outcome.problem = QStringLiteral("%1 has no %2")
                              .arg(QString::fromStdString(modulePath_), QLatin1String(function));
        return outcome;
    }
    if (steps.proceed && !steps.proceed()) {
        return outcome;
    }
    qApp->setProperty(kQxgpibconfConfigModeLeftProperty, QVariant());
    outcome.called = true;
    outcome.result =
        call.interface ? intf(call.key, 0, 0) : vxi(Resource(call), call.interfaceType, 0);
    ReadModuleWord(outcome);
    return outcome;
}

} // namespace module_host
