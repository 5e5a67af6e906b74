/*
 * Links the live host-window scopes into a stack through g_innermost and consults its top when a
 * new window needs an owner.
 */
#include "framework/owner_window.h"

#include <QApplication>

namespace fw {

namespace {

HostWindowScope* g_innermost = nullptr;

} // namespace

namespace detail {

QApplication* GuiApp() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

void GiveBackActivation(QWidget* window) {
    if (window != nullptr && window->isVisible() && !window->isActiveWindow()) {
        window->activateWindow();
    }
}

} // namespace detail

using detail::GuiApp;

HostWindowScope::HostWindowScope() : outer_(g_innermost) {
    if (GuiApp() != nullptr) {
        window_ = QApplication::activeWindow();
    }
    g_innermost = this;
}

HostWindowScope::~HostWindowScope() {
    g_innermost = outer_;
    // window_ is a QPointer, so a host window destroyed during the call reads as null and is
    // skipped.
    detail::GiveBackActivation(window_);
}

QWidget* OwnerWindow() {
    if (GuiApp() == nullptr) {
        return nullptr;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    // If the innermost scope has no window, outer scopes are not searched; the active window is
    // used.
    if (g_innermost != nullptr && g_innermost->window() != nullptr) {
        return g_innermost->window();
    }
    return QApplication::activeWindow();
}

} // namespace fw
