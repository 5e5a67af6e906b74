// The pages of the Advanced sheet, in tab order.
#include "pages/advanced_pages.h"

std::vector<std::unique_ptr<fw::PropertyPage>> CfgMakeAdvancedPages() {
    // pSOS, Code Instrument, Servant Area and DC Devices, Enable Resets and States,
    // Miscellaneous: each joins this list, bound to g_pScratchCfg, when it is built.
    return {};
}
