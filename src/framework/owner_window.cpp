#include "framework/owner_window.h"

#include <QApplication>
#include <QTimer>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace fw {

namespace {

HostWindowScope* g_innermost = nullptr;

#if defined(Q_OS_WIN)
// The calling thread's active top-level window, else the foreground window when it is this
// thread's; null when there is none.
HWND ThreadsTopLevelWindow() {
    HWND window = GetActiveWindow();
    if (window == nullptr) {
        HWND foreground = GetForegroundWindow();
        if (foreground != nullptr &&
            GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId()) {
            window = foreground;
        }
    }
    return window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
}
#endif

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
#if defined(Q_OS_WIN)
    if (GuiApp() != nullptr && window_ == nullptr && outer_ == nullptr) {
        if (HWND host = ThreadsTopLevelWindow()) {
            native_.reset(QWindow::fromWinId(reinterpret_cast<WId>(host)));
            // EnableWindow returns whether the window was disabled already: then it stays so.
            disabledNative_ = EnableWindow(host, FALSE) == 0;
        }
    }
#endif
    g_innermost = this;
}

HostWindowScope::~HostWindowScope() {
    g_innermost = outer_;
#if defined(Q_OS_WIN)
    if (native_ != nullptr) {
        auto host = reinterpret_cast<HWND>(native_->winId());
        if (disabledNative_) {
            EnableWindow(host, TRUE);
            SetActiveWindow(host);
            SetForegroundWindow(host);
        }
        native_.reset();
    }
#endif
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

bool AttachToHostWindow(QWidget& window) {
    if (g_innermost == nullptr || g_innermost->nativeWindow() == nullptr ||
        window.parentWidget() != nullptr) {
        return false;
    }
    QWindow* host = g_innermost->nativeWindow();
    window.winId();
    window.windowHandle()->setTransientParent(host);
#if defined(Q_OS_WIN)
    // Qt makes only a window of its own the owner of a transient window, and sets the owner
    // each time it shows the window: the host's window is made its owner as Windows does it,
    // once it is shown, and the frame is told (the window manager learns of the owner then).
    QTimer::singleShot(0, &window, [&window, owner = host->winId()] {
        auto self = reinterpret_cast<HWND>(window.winId());
        SetWindowLongPtrW(self, GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
        SetWindowPos(self, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
#endif
    const QRect over = host->frameGeometry();
    window.move(over.center() - window.rect().center());
    return true;
}

} // namespace fw
