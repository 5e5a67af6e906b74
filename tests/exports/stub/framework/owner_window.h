// Stands in for the framework's host window scope in the build of the exports without Qt.
#pragma once

namespace fw {

class HostWindowScope {
public:
    HostWindowScope();
};

} // namespace fw
