// Which window owns the module's windows. The host passes no window: its window that was active
// when it called the module owns the sheets, their dialogs, the message boxes and the progress
// dialog, whatever happens to the activation while the call runs (a window that closes hands it
// back only asynchronously). A host that is no Qt application (on Windows) has a window of its
// own that Qt does not know: the module's windows are made transient for it by its handle.
#pragma once

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

class QApplication;

namespace fw {

// Records the active window for its lifetime (the length of an exported call) and gives it its
// activation back at the end. Scopes nest; the innermost holds. When the active window is none
// of Qt's, on Windows the calling thread's active top-level window is the host's: it is
// disabled for the scope's lifetime, as the owner of a modal dialog is on that platform, and
// enabled and activated again at its end.
class HostWindowScope {
public:
    HostWindowScope();
    ~HostWindowScope();
    HostWindowScope(const HostWindowScope&) = delete;
    HostWindowScope& operator=(const HostWindowScope&) = delete;

    QWidget* window() const { return window_; }
    // The host's own window when it is none of Qt's; else null.
    QWindow* nativeWindow() const { return native_.get(); }

private:
    QPointer<QWidget> window_;
    std::unique_ptr<QWindow> native_;
#if defined(Q_OS_WIN)
    bool disabledNative_ = false; // this scope disabled the host's own window
#endif
    HostWindowScope* outer_;
};

// The owner of a window the module opens now: the topmost modal window (a sheet or dialog that
// is running), else the host's window recorded by the innermost HostWindowScope, else the
// active window. Null when there is none.
QWidget* OwnerWindow();

// For a top-level window of the module about to be shown without an owner (OwnerWindow() was
// null): makes it transient for the host's own window, if the innermost HostWindowScope found
// one that is none of Qt's, and centres it over that window (at its size now). False, and
// nothing done, otherwise.
bool AttachToHostWindow(QWidget& window);

namespace detail {

// The application object when it is a widget application, else null: no window can be shown.
QApplication* GuiApp();
// Activates window again if it is shown and not active (not every platform hands activation
// back to the owner of a window that closes; offscreen does not).
void GiveBackActivation(QWidget* window);

} // namespace detail

} // namespace fw
