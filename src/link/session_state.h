// The link's part of the one configuration session that may run at a time: the sessions, the
// configuration mode, the records read from and written to the controller. The link fills and
// releases it; the plug-in starts and ends the session around it.
#pragma once

#include "config/cfg_record.h"
#include "link/visa.h"
#include "platform/library.h"

#include <cstdint>

extern ViSession g_viDefaultRM;            // default resource manager session, 0 = none
extern ViSession g_viInstr;                // session to the controller, 0 = none
extern std::uint16_t g_wConfigMode;        // 1 once "CONF" has been sent
extern CfgRecord* g_pWorkingCfg;           // as read, as edited on the General sheet
extern CfgRecord* g_pReferenceCfg;         // what the controller holds, as last read or written
extern platform::LibraryHandle g_hVisaLib; // the bound VISA library

// Where the link's records are created and released: the open step creates the working and
// reference records, the close step releases both. CfgCreateRecord replaces what slot held by a
// new, zeroed record; false when memory ran out (slot is then null).
bool CfgCreateRecord(CfgRecord*& slot);
void CfgReleaseRecords();
