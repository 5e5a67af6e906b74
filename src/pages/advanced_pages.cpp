// The pages of the Advanced sheet, in tab order.
#include "pages/advanced_pages.h"

#include "pages/CCfgAdvMisc.h"
#include "pages/CCfgEnable.h"
#include "pages/CCfgServantArea.h"

std::vector<std::unique_ptr<fw::PropertyPage>> CfgMakeAdvancedPages() {
    // pSOS, Code Instrument, Servant Area and DC Devices, Enable Resets and States,
    // Miscellaneous: each joins this list, bound to g_pScratchCfg, when it is built.
    std::vector<std::unique_ptr<fw::PropertyPage>> pages;
    pages.push_back(std::make_unique<CCfgServantArea>());
    pages.push_back(std::make_unique<CCfgEnable>());
    pages.push_back(std::make_unique<CCfgAdvMisc>());
    return pages;
}
