#include "module_host.h"

#include "cli/session_lock.h"
#include "platform/library.h"
#include "plugin/qxgpibconf.h"

#include <QApplication>
#include <QVariant>

#include <memory>

namespace window {

namespace {

// The module's interface type of a resource given by its name.
constexpr std::uint32_t kTypeResourceName = 7;

} // namespace

ModuleHost::ModuleHost(std::string modulePath)
    : modulePath_(modulePath.empty() ? std::string("libqxgpibconf.so") : std::move(modulePath)) {}

template <typename Call> ConfigureResult ModuleHost::Run(const char* function, Call&& call) {
    ConfigureResult outcome;
    const platform::LoadedLibrary module(modulePath_);
    if (module.handle() == nullptr) {
        outcome.problem =
            QStringLiteral("cannot load the configuration module %1: %2")
                .arg(QString::fromStdString(modulePath_),
                     QString::fromStdString(platform::SystemLibraryLoader().LastError()));
        return outcome;
    }
    void* address = module.Find<void*>(function);
    if (address == nullptr) {
        outcome.problem = QStringLiteral("%1 has no %2")
                              .arg(QString::fromStdString(modulePath_), QLatin1String(function));
        return outcome;
    }
    qApp->setProperty(kQxgpibconfConfigModeLeftProperty, QVariant());
    outcome.called = true;
    outcome.result = call(module);
    const QVariant left = qApp->property(kQxgpibconfConfigModeLeftProperty);
    outcome.leftConfigMode = !left.isValid() || left.toBool();
    outcome.imageRead = qApp->property(kQxgpibconfImageReadProperty).toByteArray();
    outcome.imageHeld = qApp->property(kQxgpibconfImageHeldProperty).toByteArray();
    outcome.writeFailed = qApp->property(kQxgpibconfWriteFailedProperty).toBool();
    return outcome;
}

ConfigureResult ModuleHost::ConfigureInstrument(const std::string& resource) {
    cli::SessionLock lock(resource);
    if (lock.state() != cli::SessionLock::State::Held) {
        ConfigureResult refused;
        refused.problem = QString::fromStdString(lock.Refusal());
        return refused;
    }
    // The module enters configuration mode once it has identified the controller, and tells
    // only at its end whether it left it.
    lock.MarkConfigMode(true);
    ConfigureResult outcome = Run("ConfigureGpibVxi", [&](const platform::LoadedLibrary& module) {
        const auto configure = module.Find<ConfigureGpibVxiFn>("ConfigureGpibVxi");
        return configure(reinterpret_cast<std::uintptr_t>(resource.c_str()), kTypeResourceName, 0);
    });
    if (outcome.leftConfigMode) {
        lock.MarkConfigMode(false);
    }
    outcome.abandoned = QString::fromStdString(lock.abandoned());
    return outcome;
}

ConfigureResult ModuleHost::ConfigureInterface(std::uint32_t key) {
    return Run("ConfigureGpibIntf", [&](const platform::LoadedLibrary& module) {
        return module.Find<ConfigureGpibIntfFn>("ConfigureGpibIntf")(key, 0, 0);
    });
}

} // namespace window
