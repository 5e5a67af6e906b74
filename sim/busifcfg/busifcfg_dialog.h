// The driver's own configuration dialog for one interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace busifcfg {

// Shows the interface's name and key with OK and Cancel, when a display is there: a
// QApplication exists or can be created, and its platform is not offscreen or minimal unless
// onOffscreen. true for OK, false for Cancel; nullopt when no dialog could be shown.
std::optional<bool> RunInterfaceDialog(const std::string& name, std::uint32_t key,
                                       bool onOffscreen);

} // namespace busifcfg
