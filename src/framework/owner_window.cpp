#include "framework/owner_window.h"

#include <QApplication>

namespace fw {

namespace {

HostWindowScope* g_innermost = nullptr;

QApplication* GuiApp() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace

HostWindowScope::HostWindowScope() : outer_(g_innermost) {
    if (GuiApp() != nullptr) {
        window_ = QApplication::activeWindow();
    }
    g_innermost = this;
}

HostWindowScope::~HostWindowScope() {
    g_innermost = outer_;
    if (window_ && window_->isVisible() && !window_->isActiveWindow()) {
        window_->activateWindow();
    }
}

QWidget* OwnerWindow() {
    if (GuiApp() == nullptr) {
        return nullptr;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (g_innermost != nullptr && g_innermost->window() != nullptr) {
        return g_innermost->window();
    }
    return QApplication::activeWindow();
}

} // namespace fw
