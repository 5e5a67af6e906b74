// The GPIB interfaces the GPIB driver's configuration library names, read from the table it
// fills (platform/gpib_driver.h); the module's ConfigureGpibIntf finds an interface by its key.
#pragma once

#include "instrument_model.h"

#include <string>
#include <vector>

namespace window {

// The interfaces in table order; false, with *problem, when the library cannot be loaded,
// lacks its enumeration or reports a failure.
bool ListGpibInterfaces(const std::string& libraryName,
                        std::vector<InstrumentModel::Interface>* interfaces, std::string* problem);

// The file name of the driver library this build names (e.g. libbusifcfg.so).
const char* GpibDriverLibraryName();

} // namespace window
