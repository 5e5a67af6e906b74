// Stands in for the framework's application scope in the build of the exports without Qt.
#pragma once

namespace fw {

class ApplicationScope {
public:
    ApplicationScope();
    bool ok() const { return ok_; }

private:
    bool ok_;
};

} // namespace fw
