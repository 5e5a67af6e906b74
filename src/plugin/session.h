// What the pages use of the configuration session: the records they bind to (declared with
// the link's session state), the two sheets, the Advanced sheet and the progress dialog.
#pragma once

#include "framework/property_sheet.h"
#include "link/session_state.h"
#include "plugin/wait_dialog.h"

// The General and the Advanced sheet. A sheet holds pages only while it is on screen, so its
// page count tells whether it is open.
extern fw::PropertySheet g_sheetGeneral;
extern fw::PropertySheet g_sheetAdvanced;

// Runs the Advanced sheet on g_pScratchCfg, filled from g_pWorkingCfg; OK copies it back and,
// when the working image now differs from the reference, marks the GPIB page modified.
void CfgShowAdvancedSheet();
