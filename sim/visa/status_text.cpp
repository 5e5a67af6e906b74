/*
 * Turns a VISA status value into a fixed English sentence that starts with the symbolic name of
 * the code. The sentences sit in a constant table, and a lookup walks it from the top until a
 * value matches. Nothing is built or changed at run time, so calls need no set-up, no particular
 * order and no locking.
 */
#include "status_text.h"

namespace sim {
namespace {

// text points to a string literal, which lives as long as the program, so a pointer handed out
// from here is never freed by the caller.
struct StatusEntry {
    ViStatus status;
    const char* text;
};

// The order of the rows has no effect on the result as long as each value occurs once; of two rows
// with the same value, the later would never be reached. VI_ERROR_INV_SESSION has no row because
// it equals VI_ERROR_INV_OBJECT. Keep a new text below 256 characters with its terminator, the
// size VISA callers provide for a description.
constexpr StatusEntry kStatusTexts[] = {
    {VI_SUCCESS, "VI_SUCCESS: The operation completed successfully."},
    {VI_SUCCESS_EVENT_EN, "VI_SUCCESS_EVENT_EN: The event was already enabled."},
    {VI_SUCCESS_EVENT_DIS, "VI_SUCCESS_EVENT_DIS: The event was already disabled."},
    {VI_SUCCESS_QUEUE_EMPTY, "VI_SUCCESS_QUEUE_EMPTY: The event queue was already empty."},
    {VI_SUCCESS_TERM_CHAR, "VI_SUCCESS_TERM_CHAR: The read ended on the termination character."},
    {VI_SUCCESS_MAX_CNT, "VI_SUCCESS_MAX_CNT: The read filled the count before the message ended."},
    {VI_WARN_NULL_OBJECT, "VI_WARN_NULL_OBJECT: The object reference is VI_NULL."},
    {VI_WARN_UNKNOWN_STATUS, "VI_WARN_UNKNOWN_STATUS: The status value is not known."},
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR: Unknown system error."},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT: The given session or object reference is invalid."},
    {VI_ERROR_INV_EXPR, "VI_ERROR_INV_EXPR: The search expression is invalid."},
    {VI_ERROR_RSRC_NFOUND,
     "VI_ERROR_RSRC_NFOUND: The resource is not present in the system, or nothing matched."},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME: The resource name has an invalid syntax."},
    {VI_ERROR_INV_ACC_MODE, "VI_ERROR_INV_ACC_MODE: The access mode is invalid."},
    {VI_ERROR_TMO,
     "VI_ERROR_TMO: The time-out expired before the operation completed; the controller did "
     "not listen or had nothing to send."},
    {VI_ERROR_NSUP_ATTR,
     "VI_ERROR_NSUP_ATTR: The attribute is not supported by the referenced object."},
    {VI_ERROR_NSUP_ATTR_STATE,
     "VI_ERROR_NSUP_ATTR_STATE: The attribute state is not supported by the referenced object."},
    {VI_ERROR_ATTR_READONLY, "VI_ERROR_ATTR_READONLY: The attribute is read-only."},
    {VI_ERROR_INV_EVENT, "VI_ERROR_INV_EVENT: The event type is invalid for this resource."},
    {VI_ERROR_INV_MECH, "VI_ERROR_INV_MECH: The event handling mechanism is invalid."},
    {VI_ERROR_BERR, "VI_ERROR_BERR: Bus error during the transfer."},
    {VI_ERROR_ALLOC, "VI_ERROR_ALLOC: Not enough memory for the operation."},
    {VI_ERROR_IO, "VI_ERROR_IO: An unknown I/O error occurred during the transfer."},
    {VI_ERROR_INV_SPACE, "VI_ERROR_INV_SPACE: The address space is invalid."},
    {VI_ERROR_INV_OFFSET, "VI_ERROR_INV_OFFSET: The offset is invalid."},
    {VI_ERROR_NSUP_OPER,
     "VI_ERROR_NSUP_OPER: The operation is not supported by the referenced object."},
    {VI_ERROR_NSUP_ALIGN_OFFSET,
     "VI_ERROR_NSUP_ALIGN_OFFSET: The offset is not aligned for an access of this width."},
    {VI_ERROR_USER_BUF, "VI_ERROR_USER_BUF: A user buffer is invalid."},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY: The resource is busy and cannot be opened now."},
    {VI_ERROR_CONN_LOST, "VI_ERROR_CONN_LOST: The connection to the controller was lost."},
};

} // namespace

// Compares the whole value, so a code that is merely close to a known one does not match: 0 finds
// the first row, while 1 runs through the table and finds none.
const char* StatusText(ViStatus status) {
    for (const StatusEntry& entry : kStatusTexts) {
        if (entry.status == status) {
            return entry.text;
        }
    }
    // Lets the caller tell an unknown status from a known one, so the result must be checked
    // before it is copied or printed.
    return nullptr;
}

} // namespace sim
