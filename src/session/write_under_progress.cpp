/*
 * The write's result is kept until the dialog is gone, then returned as it is.
 */
#include "link/instrument_link.h"
#include "session/CCfgWaitDlg.h"
#include "session/session.h"

bool CfgWriteUnderProgress(CfgRecord* record) {
    CCfgWaitDlg wait;
    wait.Create();
    const bool written = CfgWriteConfig(record);
    wait.DestroyWindow();
    return written;
}
