// The Advanced sheet's page list, which the Advanced button hands to the session.
#pragma once

#include "framework/property_page.h"

#include <memory>
#include <vector>

// The five Advanced pages in tab order, each constructed bound to g_pScratchCfg.
std::vector<std::unique_ptr<fw::PropertyPage>> CfgMakeAdvancedPages();
