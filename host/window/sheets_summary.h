// What the window says once the sheets of a controller have closed: what the session wrote,
// from the images the module tells its host, or why nothing could be done.
#pragma once

#include "module_host/module_host.h"
#include "operation.h"

#include <QString>

#include <vector>

namespace window {

// "Written: 2 fields changed on GPIB-VXI0::0::INSTR (VXI: Logical Address: 0 -> 44, ...).",
// "Nothing was written to GPIB-VXI0::0::INSTR.", or the failure; good is false for a failure.
QString SheetsSummary(const QString& resource, const module_host::ConfigureResult& result,
                      bool* good);

// The fields the session changed, in page order; none when it told no images.
std::vector<FieldChangeText> SheetsChanges(const module_host::ConfigureResult& result);

} // namespace window
