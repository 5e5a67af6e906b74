// The General sheet: the one function that builds it from its two pages and runs it, for the
// module's session and for the tests alike.
#pragma once

#include "pages/CCfgGPIB.h"
#include "pages/CCfgVXI.h"

#include <functional>

// Runs g_sheetGeneral ("Tessel : General Configuration") modally with gpib and vxi, in that tab
// order, added for the run and removed afterwards, however the run ends. The caller holds the
// pages, so that what they hold can still be looked at when the sheet has closed. beforeShow runs
// once the pages are on the sheet, just before it is shown (the session takes its progress
// dialog down there). Returns IDOK or IDCANCEL.
int CfgRunGeneralSheet(CCfgGPIB& gpib, CCfgVXI& vxi, const std::function<void()>& beforeShow = {});
