// The configuration module run from the window, in this process: loaded by file name for the
// length of one call as quillon's sheets load it, its exports found by name, and called with
// the window as the active window, so that its sheets and dialogs are owned by it. The
// controller's session lock is held around the call, as for the sheets.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

namespace window {

struct ConfigureResult {
    bool called = false;        // the module's function ran
    int result = -1;            // its result
    bool leftConfigMode = true; // false: the close step failed (the module has said so)
    QString problem;            // why it was not called: the module or the lock
    // The lock's word on a last session that ended in configuration mode, empty when none.
    QString abandoned;
    // What the module's session read and what the controller holds after it (256 bytes each;
    // empty when it read nothing), and whether one of its writes failed.
    QByteArray imageRead;
    QByteArray imageHeld;
    bool writeFailed = false;
};

class ModuleHost {
public:
    // The module by its path, as quillon finds it (DefaultModulePath); an empty one is looked up
    // on the library search path.
    explicit ModuleHost(std::string modulePath);

    ConfigureResult ConfigureInstrument(const std::string& resource);
    ConfigureResult ConfigureInterface(std::uint32_t key);

    const std::string& modulePath() const { return modulePath_; }

private:
    template <typename Call> ConfigureResult Run(const char* function, Call&& call);

    std::string modulePath_;
};

} // namespace window
