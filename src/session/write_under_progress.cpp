#include "link/instrument_link.h"
#include "session/CCfgWaitDlg.h"
#include "session/session.h"

namespace {

bool g_writeUnderway = false;

// Marks the write as under way for its length, however it ends.
struct Underway {
    Underway() { g_writeUnderway = true; }
    ~Underway() { g_writeUnderway = false; }
    Underway(const Underway&) = delete;
    Underway& operator=(const Underway&) = delete;
};

} // namespace

bool CfgWriteUnderProgress(CfgRecord* record) {
    CCfgWaitDlg wait;
    wait.Create();
    bool written = false;
    {
        const Underway underway;
        written = CfgWriteConfig(record);
    }
    wait.DestroyWindow();
    return written;
}

bool CfgWriteUnderway() {
    return g_writeUnderway;
}
