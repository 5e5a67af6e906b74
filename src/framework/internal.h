// State the framework's parts share, not used outside src/framework.
#pragma once

#include <Qt>

namespace fw::detail {

// Counts the failed reads of every exchange, so that a caller can tell whether moving the
// focus ended in a failed read (the user is then kept on the field).
int FailureCount();
void CountFailure();

// The reason of the focus change whose leave handler runs now, NoFocusReason when none runs.
Qt::FocusReason LeaveReason();
void SetLeaveReason(Qt::FocusReason reason);

// A read failed while a mouse press was taking the focus from the field: the press that follows
// must not act, as the user has been sent back to the field.
void VetoPendingPress();

} // namespace fw::detail
