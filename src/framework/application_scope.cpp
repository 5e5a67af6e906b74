#include "framework/application_scope.h"

#include <QApplication>

namespace fw {

namespace {

// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char g_name[] = "qxgpibconf";
char* g_argv[] = {g_name, nullptr};

} // namespace

ApplicationScope::ApplicationScope() {
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing == nullptr) {
        g_argc = 1;
        owned_ = std::make_unique<QApplication>(g_argc, g_argv);
        ok_ = true;
        return;
    }
    ok_ = qobject_cast<QApplication*>(existing) != nullptr;
}

ApplicationScope::~ApplicationScope() = default;

} // namespace fw
