// What the framework remembers from one control's events for another's: the reason of the leave
// that runs now, the failed reads a caller is watching for, and the veto of a mouse press whose
// focus change ended in a failed read or a modal window. One set for the process, owned by the
// framework and touched only on the GUI thread; nothing outside src/framework uses it.
#pragma once

#include <Qt>

namespace fw::detail {

// The reason of the focus change whose leave handler runs now, NoFocusReason when none runs.
Qt::FocusReason LeaveReason();

// Sets the leave reason for its lifetime (the control host, around a leave handler).
class LeaveInProgress {
public:
    explicit LeaveInProgress(Qt::FocusReason reason);
    ~LeaveInProgress();
    LeaveInProgress(const LeaveInProgress&) = delete;
    LeaveInProgress& operator=(const LeaveInProgress&) = delete;

private:
    Qt::FocusReason outer_;
};

// Tells whether a read failed while it lived: the sheet moves the focus from an edit under a
// watch to learn whether the edit's leave handler kept the user on the field.
class FailedReadWatch {
public:
    FailedReadWatch();
    ~FailedReadWatch();
    FailedReadWatch(const FailedReadWatch&) = delete;
    FailedReadWatch& operator=(const FailedReadWatch&) = delete;

    bool failed() const { return failed_; }

private:
    friend void NoteFailedRead();
    FailedReadWatch* outer_;
    bool failed_ = false;
};

// A read failed (the data exchange calls it): every live watch sees it.
void NoteFailedRead();

// A read failed, or a modal window ran, while a mouse press was taking the focus from a field:
// the press that follows must not act (the user has been sent back to the field, or the
// release went to the modal window).
void VetoPendingPress();

// Lives around a modal loop: no leave is in progress inside the loop; when the loop ran inside
// the leave handler of a mouse press, that press is vetoed once the loop has ended.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    Qt::FocusReason outer_;
    LeaveInProgress noLeave_;
};

} // namespace fw::detail
