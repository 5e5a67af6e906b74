// Names and descriptions of VISA status values, for viStatusDesc.
#pragma once

#include "sim_visa.h"

namespace sim {

// "VI_ERROR_TMO: ..." for a known status, nullptr for any other.
const char* StatusText(ViStatus status);

} // namespace sim
