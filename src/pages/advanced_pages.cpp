// The pages of the Advanced sheet, in tab order.
#include "pages/advanced_pages.h"

#include "pages/CCfgAdvMisc.h"
#include "pages/CCfgCI.h"
#include "pages/CCfgEnable.h"
#include "pages/CCfgServantArea.h"
#include "pages/CCfgpSOS.h"

std::vector<std::unique_ptr<fw::PropertyPage>> CfgMakeAdvancedPages() {
    // pSOS, Code Instrument, Servant Area and DC Devices, Enable Resets and States,
    // Miscellaneous, each bound to g_pScratchCfg.
    std::vector<std::unique_ptr<fw::PropertyPage>> pages;
    pages.push_back(std::make_unique<CCfgpSOS>());
    pages.push_back(std::make_unique<CCfgCI>());
    pages.push_back(std::make_unique<CCfgServantArea>());
    pages.push_back(std::make_unique<CCfgEnable>());
    pages.push_back(std::make_unique<CCfgAdvMisc>());
    return pages;
}
