/*
 * Holds the session's shared globals, all starting empty, and frees or replaces the two records
 * they own; deleting null does nothing, so releasing twice is harmless.
 */
#include "link/session_state.h"

#include <new>

ViSession g_viDefaultRM = 0;
ViSession g_viInstr = 0;
std::uint16_t g_wConfigMode = 0;
CfgRecord* g_pWorkingCfg = nullptr;
CfgRecord* g_pReferenceCfg = nullptr;
platform::LibraryHandle g_hVisaLib = nullptr;

bool CfgCreateRecord(CfgRecord*& slot) {
    // A pointer copied from slot earlier dangles after this.
    delete slot;
    slot = new (std::nothrow) CfgRecord{};
    return slot != nullptr;
}

void CfgReleaseRecords() {
    for (CfgRecord** slot : {&g_pWorkingCfg, &g_pReferenceCfg}) {
        delete *slot;
        *slot = nullptr;
    }
}
