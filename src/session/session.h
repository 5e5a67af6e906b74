// What the pages use of the configuration session: the records they bind to (declared with
// the link's session state), the two sheets, the Advanced sheet and the write under progress.
#pragma once

#include "framework/property_page.h"
#include "framework/property_sheet.h"
#include "link/session_state.h"

#include <memory>
#include <vector>

#include "framework/windows_names.h"

// The General and the Advanced sheet. A sheet holds pages only while it is on screen, so its
// page count tells whether it is open.
extern fw::PropertySheet g_sheetGeneral;
extern fw::PropertySheet g_sheetAdvanced;

// The Advanced pages in tab order, each constructed bound to g_pScratchCfg. The session knows no
// page: whoever builds the pages names this function once, before the first session.
using CfgAdvancedPageList = std::vector<std::unique_ptr<fw::PropertyPage>> (*)();
void CfgSetAdvancedPageList(CfgAdvancedPageList makePages);

// Runs the Advanced sheet on g_pScratchCfg, filled from g_pWorkingCfg; OK copies it back and,
// when the working image now differs from the reference, marks the GPIB page modified. True
// when the sheet closed with OK.
bool CfgShowAdvancedSheet();

// The apply step of the General sheet: record goes to the controller (CfgWriteConfig) under the
// progress dialog. False when a write failed; its message has been shown.
bool CfgWriteUnderProgress(CfgRecord* record);
// True while CfgWriteUnderProgress has a write under way: a process that ends then leaves the
// controller in the middle of a write sequence.
bool CfgWriteUnderway();
