// What the pages use of the configuration session: the records they bind to (the working and
// reference records of the link's session state, the scratch record of the session), the two
// sheets, the Advanced sheet and the write under progress.
#pragma once

#include "framework/property_page.h"
#include "framework/property_sheet.h"
#include "link/session_state.h"

#include <memory>
#include <vector>

#include "framework/windows_names.h"

// The Advanced sheet's copy of the working record; null outside a session.
extern CfgRecord* g_pScratchCfg;
// Creates the scratch record, zeroed, once the open step has created the other two (it replaces
// one left over). False when memory ran out.
bool CfgCreateScratchRecord();
// The close step of a session: frees the scratch record, then runs the link's close step
// (CfgCloseInstrument), which frees the other two records before it sends anything. False when
// "6" or STX could not be sent.
bool CfgCloseSession();

// The General and the Advanced sheet. A sheet holds pages only while it is on screen, so its
// page count tells whether it is open.
extern fw::PropertySheet g_sheetGeneral;
extern fw::PropertySheet g_sheetAdvanced;

// Runs the Advanced sheet with pages (in tab order, each bound to g_pScratchCfg; the session
// knows no page, so its caller in the pages hands them down) on g_pScratchCfg, filled from
// g_pWorkingCfg; OK copies it back and, when the working image now differs from the reference,
// marks the GPIB page modified. True when the sheet closed with OK.
bool CfgShowAdvancedSheet(const std::vector<std::unique_ptr<fw::PropertyPage>>& pages);

// The apply step of the General sheet: record goes to the controller (CfgWriteConfig) under the
// progress dialog. False when a write failed; its message has been shown.
bool CfgWriteUnderProgress(CfgRecord* record);
