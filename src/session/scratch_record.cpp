// The scratch record of the Advanced sheet, created after the open step and freed by the
// session's close step together with the link's records.
#include "link/instrument_link.h"
#include "session/session.h"

CfgRecord* g_pScratchCfg = nullptr;

bool CfgCreateScratchRecord() {
    return CfgCreateRecord(g_pScratchCfg);
}

bool CfgCloseSession() {
    delete g_pScratchCfg;
    g_pScratchCfg = nullptr;
    return CfgCloseInstrument();
}
