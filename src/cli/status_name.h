// The names and meanings of the record accessors' status codes.
#pragma once

#include "link/visa.h"

#include <string>

namespace cli {

// "CFG_E_RANGE" for -6 and so on; "unknown status" for a code that is none of them.
const char* StatusName(int status);
// What the status says, e.g. "value or index outside its range".
const char* StatusMeaning(int status);

// A VISA status by name with what it means for the user of resource, e.g.
// "VI_ERROR_RSRC_NFOUND: no instrument answers at GPIB-VXI0::1::INSTR; quillon info lists
// what the VISA library finds"; the status in hex for one that has no entry.
std::string ExplainVisaStatus(ViStatus status, const std::string& resource);

} // namespace cli
