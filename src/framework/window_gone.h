// A window that someone else destroys (a tool or window manager calling XDestroyWindow on it):
// Qt keeps the widget as if it were shown while the window system has nothing left of it, so
// a modal run would wait for a window nobody can see or close. Not used outside src/framework.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace fw::detail {

// For its lifetime: calls onGone once, from the event loop, when window's native window is
// destroyed by another client. The window system's complaints about the window that is gone
// (the requests Qt still makes for it) stay out of the log. Only X tells of such a destruction;
// on other platforms it does nothing.
class WindowGoneWatch {
public:
    WindowGoneWatch(QWidget& window, std::function<void()> onGone);
    ~WindowGoneWatch();
    WindowGoneWatch(const WindowGoneWatch&) = delete;
    WindowGoneWatch& operator=(const WindowGoneWatch&) = delete;

    // Called by the native event filter for a destroyed native window.
    void NativeWindowDestroyed(WId id);

private:
    QPointer<QWidget> window_;
    std::function<void()> onGone_;
    // The context of the queued call: it goes with the watch, and the call with it.
    std::unique_ptr<QObject> context_;
    bool gone_ = false;
};

} // namespace fw::detail
