// The module may be loaded into a host with or without a QApplication.
#pragma once

#include <memory>

class QApplication;

namespace fw {

// Creates a QApplication for its lifetime when none exists, uses the host's when it has one,
// and never deletes one it did not create. ok() is false when the host runs a non-GUI
// QCoreApplication, which cannot show widgets.
class ApplicationScope {
public:
    ApplicationScope();
    ~ApplicationScope();
    ApplicationScope(const ApplicationScope&) = delete;
    ApplicationScope& operator=(const ApplicationScope&) = delete;

    bool ok() const { return ok_; }

private:
    std::unique_ptr<QApplication> owned_;
    bool ok_ = false;
};

} // namespace fw
