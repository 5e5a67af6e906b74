// "Restore ALL Settings ": the whole record being edited goes back to the factory values.
#include "config/cfg_factory.h"
#include "pages/advanced_pages.h"
#include "pages/cfg_page.h"
#include "session/session.h"

#include <algorithm>

namespace {

constexpr int kGeneralPages = 2;  // GPIB, VXI
constexpr int kAdvancedPages = 5; // pSOS, Code Instrument, Servant Area, Enable, Miscellaneous

// Set by a restore made while the Advanced sheet is open, for the sheet's close.
bool g_restoredInAdvanced = false;

CCfgPage* ShownPage(const fw::PropertySheet& sheet, int index) {
    auto* page = qobject_cast<CCfgPage*>(sheet.GetPage(index));
    return page != nullptr && page->IsShown() ? page : nullptr;
}

// The first pages of the sheet (at most limit) that have been shown read the record again.
void RefreshShownPages(const fw::PropertySheet& sheet, int limit) {
    for (int i = 0; i < std::min(sheet.GetPageCount(), limit); ++i) {
        if (CCfgPage* page = ShownPage(sheet, i)) {
            page->RefreshFromRecord();
        }
    }
}

} // namespace

void CfgRestoreAllPages() {
    const int generalCount = g_sheetGeneral.GetPageCount();
    const int advancedCount = g_sheetAdvanced.GetPageCount();
    const bool advancedOpen = advancedCount != 0;

    CfgRecord* target = advancedOpen ? g_pScratchCfg : g_pWorkingCfg;
    if (target == nullptr) {
        return;
    }
    CfgLoadFactoryDefaults(target);
    g_restoredInAdvanced = g_restoredInAdvanced || advancedOpen;

    // General pages: while the Advanced sheet is open their record is untouched, so they keep
    // what they show; either way the record differs from what they applied last.
    for (int i = 0; i < std::min(generalCount, kGeneralPages); ++i) {
        if (CCfgPage* page = ShownPage(g_sheetGeneral, i)) {
            if (!advancedOpen) {
                page->RefreshFromRecord();
            }
            page->SetModified(true);
        }
    }
    RefreshShownPages(g_sheetAdvanced, kAdvancedPages);
}

void CfgRunAdvancedSheet() {
    g_restoredInAdvanced = false;
    const bool ok = CfgShowAdvancedSheet(CfgMakeAdvancedPages());
    const bool restored = g_restoredInAdvanced;
    g_restoredInAdvanced = false;
    if (!ok || !restored) {
        return;
    }
    RefreshShownPages(g_sheetGeneral, kGeneralPages);
}
