// The controller a resource name stands for. A VISA library may know one controller by several
// names (an alias, another spelling of its address); a session locks the controller's own name,
// so that no two sessions serve it at once whatever names they were given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// "GPIB-VXI[board]::la[::INSTR]", in any case and with leading zeros, as VISA writes it
// ("GPIB-VXI0::5::INSTR"); nullopt for any other name.
std::optional<std::string> CanonicalControllerName(std::string_view name);

// The controller's own resource name: the canonical form of a GPIB-VXI name, else the name the
// VISA library gives the resource it opens under name (its VI_ATTR_RSRC_NAME; the session is
// opened and closed again, no command is sent). Empty when the library does not resolve it.
std::string ResolveControllerName(const std::string& name);

} // namespace cli
