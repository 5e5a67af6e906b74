// Which window owns the module's windows. The host passes no window: its window that was active
// when it called the module owns the sheets, their dialogs, the message boxes and the progress
// dialog, whatever happens to the activation while the call runs (a window that closes hands it
// back only asynchronously).
#pragma once

#include <QPointer>
#include <QWidget>

class QApplication;

namespace fw {

// Records the active window for its lifetime (the length of an exported call) and gives it its
// activation back at the end. Scopes nest; the innermost holds.
class HostWindowScope {
public:
    HostWindowScope();
    ~HostWindowScope();
    HostWindowScope(const HostWindowScope&) = delete;
    HostWindowScope& operator=(const HostWindowScope&) = delete;

    QWidget* window() const { return window_; }

private:
    QPointer<QWidget> window_;
    HostWindowScope* outer_;
};

// The owner of a window the module opens now: the topmost modal window (a sheet or dialog that
// is running), else the host's window recorded by the innermost HostWindowScope, else the
// active window. Null when there is none.
QWidget* OwnerWindow();

namespace detail {

// The application object when it is a widget application, else null: no window can be shown.
QApplication* GuiApp();
// Activates window again if it is shown and not active (not every platform hands activation
// back to the owner of a window that closes; offscreen does not).
void GiveBackActivation(QWidget* window);

} // namespace detail

} // namespace fw
