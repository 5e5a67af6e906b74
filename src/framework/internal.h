// State the framework's parts share, not used outside src/framework.
#pragma once

#include <QDialog>
#include <Qt>

#include <functional>
#include <utility>

namespace fw::detail {

// Counts the failed reads of every exchange, so that a caller can tell whether moving the
// focus ended in a failed read (the user is then kept on the field).
int FailureCount();
void CountFailure();

// The reason of the focus change whose leave handler runs now, NoFocusReason when none runs.
Qt::FocusReason LeaveReason();
void SetLeaveReason(Qt::FocusReason reason);

// A read failed, or a modal window ran, while a mouse press was taking the focus from a field:
// the press that follows must not act (the user has been sent back to the field, or the
// release went to the modal window).
void VetoPendingPress();

// Lives around a modal loop: no leave is in progress inside the loop; when the loop ran inside
// the leave handler of a mouse press, that press is vetoed once the loop has ended.
class ModalScope {
public:
    ModalScope() : outer_(LeaveReason()) { SetLeaveReason(Qt::NoFocusReason); }
    ~ModalScope() {
        SetLeaveReason(outer_);
        if (outer_ == Qt::MouseFocusReason) {
            VetoPendingPress();
        }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    Qt::FocusReason outer_;
};

// The window of a sheet or a modal dialog. Escape and the window's close button reach
// reject(), which goes to onReject; it takes the activation when it appears, on every
// platform.
class ModalWindow : public QDialog {
public:
    ModalWindow(QWidget* owner, std::function<void()> onReject)
        : QDialog(owner), onReject_(std::move(onReject)) {}
    void reject() override { onReject_(); }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        activateWindow();
    }

private:
    std::function<void()> onReject_;
};

} // namespace fw::detail
