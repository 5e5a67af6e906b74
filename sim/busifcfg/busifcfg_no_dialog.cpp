// The build without Qt has no dialog to show: every call is answered as on a machine without a
// display.
#include "busifcfg_dialog.h"

namespace busifcfg {

std::optional<bool> RunInterfaceDialog(const std::string& /*name*/, std::uint32_t /*key*/,
                                       bool /*onOffscreen*/) {
    return std::nullopt;
}

} // namespace busifcfg
