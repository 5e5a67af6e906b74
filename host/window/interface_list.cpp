/*
 * Turns the table that the driver's configuration library fills into a plain list of names and
 * keys for the window, and passes on the cause as text when the read fails.
 */
#include "interface_list.h"

#include "platform/gpib_driver.h"
#include "platform/library.h"

#include <cstddef>
#include <utility>

namespace window {

const char* GpibDriverLibraryName() {
    return TESSEL_BUSIFCFG_LIBRARY;
}

bool ListGpibInterfaces(const std::string& libraryName,
                        std::vector<InstrumentModel::Interface>* interfaces, std::string* problem) {
    // Emptied first, so that a failed read leaves no entries of an earlier call behind.
    interfaces->clear();
    const platform::LoadedLibrary library(libraryName);
    platform::GpibInterfaceTable table;
    if (std::string cause = table.Read(library, libraryName); !cause.empty()) {
        *problem = std::move(cause);
        return false;
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        interfaces->push_back({table.Name(i), table.Key(i)});
    }
    return true;
}

} // namespace window
