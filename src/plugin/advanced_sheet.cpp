// The Advanced sheet: its pages edit a scratch copy of the working record, which goes back to
// the working record only when the sheet closes with OK.
#include "config/cfg_image.h"
#include "framework/property_page.h"
#include "plugin/session.h"

#include <QString>

#include <memory>
#include <vector>

namespace {

// The Advanced pages in tab order (pSOS, Code Instrument, Servant Area and DC Devices, Enable
// Resets and States, Miscellaneous), each constructed bound to g_pScratchCfg. A page joins
// this list when it is built; until then the sheet opens with those that exist.
std::vector<std::unique_ptr<fw::PropertyPage>> MakeAdvancedPages() {
    return {};
}

} // namespace

void CfgShowAdvancedSheet() {
    const auto pages = MakeAdvancedPages();
    g_sheetAdvanced.SetTitle(QStringLiteral("Tessel : Advanced Configuration"));
    CfgCopyNormalised(g_pWorkingCfg, g_pScratchCfg);
    for (const auto& page : pages) {
        g_sheetAdvanced.AddPage(page.get());
    }
    if (g_sheetAdvanced.DoModal() == fw::IDOK) {
        CfgCopyNormalised(g_pScratchCfg, g_pWorkingCfg);
        if (CfgImagesDiffer(g_pWorkingCfg, g_pReferenceCfg) != 0 &&
            g_sheetGeneral.GetPageCount() > 0) {
            g_sheetGeneral.GetPage(0)->SetModified(true);
        }
    }
    for (const auto& page : pages) {
        g_sheetAdvanced.RemovePage(page.get());
    }
}
