// The Advanced sheet: its pages edit a scratch copy of the working record, which goes back to
// the working record only when the sheet closes with OK.
#include "config/cfg_image.h"
#include "session/session.h"

#include <QString>

bool CfgShowAdvancedSheet(const std::vector<std::unique_ptr<fw::PropertyPage>>& pages) {
    g_sheetAdvanced.SetTitle(QStringLiteral("Tessel : Advanced Configuration"));
    CfgCopyNormalised(g_pWorkingCfg, g_pScratchCfg);
    for (const auto& page : pages) {
        g_sheetAdvanced.AddPage(page.get());
    }
    const bool ok = g_sheetAdvanced.DoModal() == fw::IDOK;
    if (ok) {
        CfgCopyNormalised(g_pScratchCfg, g_pWorkingCfg);
        if (CfgImagesDiffer(g_pWorkingCfg, g_pReferenceCfg) != 0 &&
            g_sheetGeneral.GetPageCount() > 0) {
            g_sheetGeneral.GetPage(0)->SetModified(true);
        }
    }
    for (const auto& page : pages) {
        g_sheetAdvanced.RemovePage(page.get());
    }
    return ok;
}
