// Stands in for the framework's message box in the build of the exports without Qt.
#pragma once

#include <string>

namespace fw {

void ShowMessage(const std::string& text);

} // namespace fw
