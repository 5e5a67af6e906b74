#include "framework/application_scope.h"

#include "platform/module_folder.h"

#include <QApplication>
#include <QDir>
#include <QString>

#include <string>

namespace fw {

namespace {

// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char g_name[] = "qxgpibconf";
char* g_argv[] = {g_name, nullptr};

// On Windows the module's Qt is its own, beside it: its platform plugins (platforms/) and styles
// (styles/) are looked for in the module's folder, whatever the host's folder or working folder.
// Qt forgets the added path with its application object, so it is added before each one.
void AddOwnPluginFolder() {
#if defined(Q_OS_WIN)
    const std::string folder = platform::ThisModuleFolder();
    if (!folder.empty()) {
        QCoreApplication::addLibraryPath(
            QDir::fromNativeSeparators(QString::fromStdString(folder)));
    }
#endif
}

} // namespace

ApplicationScope::ApplicationScope() {
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing == nullptr) {
        AddOwnPluginFolder();
        g_argc = 1;
        owned_ = std::make_unique<QApplication>(g_argc, g_argv);
        ok_ = true;
        return;
    }
    ok_ = qobject_cast<QApplication*>(existing) != nullptr;
}

ApplicationScope::~ApplicationScope() = default;

} // namespace fw
