// Resource names of the simulated controllers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

struct GpibVxiName {
    unsigned board = 0;
    unsigned la = 0;
};

// How a name reads: a GPIB-VXI instrument, a well-formed name of some resource this library
// does not serve, or text that is no resource name at all.
enum class NameKind { Instr, Unserved, Invalid };

struct ParsedName {
    NameKind kind = NameKind::Invalid;
    GpibVxiName instr;
};

// GPIB-VXI[board]::logical address[::INSTR], case-insensitive, board 0 by default.
ParsedName ParseResourceName(std::string_view name);

// "GPIB-VXI<board>::<la>::INSTR".
std::string CanonicalName(const GpibVxiName& name);

} // namespace sim
