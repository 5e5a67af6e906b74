// The configuration module run in this process, for quillon's sheets and for the window: found
// (DefaultModulePath), loaded by file name for the length of one call, its export found by
// name and called, with the controller's session lock held around the call. The module uses
// the caller's QApplication, on which it leaves its word on the close step and the images.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace module_host {

// What the module is called for: an instrument (interfaceType 6, resource packs board and
// logical address; 7, the name in resourceName) or a GPIB interface by its key.
struct ModuleCall {
    bool interface = false;
    std::uintptr_t resource = 0;
    std::uint32_t interfaceType = 0;
    std::string resourceName;
    std::uint32_t key = 0;
};

// The module's interface type of a resource given by its name.
inline constexpr std::uint32_t kTypeResourceName = 7;

// An instrument by its VISA resource name.
ModuleCall InstrumentCall(std::string resourceName);
// A GPIB interface by the driver's key.
ModuleCall InterfaceCall(std::uint32_t key);

struct ConfigureResult {
    bool called = false;        // the module's function ran
    int result = -1;            // its result
    bool leftConfigMode = true; // false: the close step failed (the module has said so)
    bool refused = false;       // another session holds the controller, or its lock failed
    QString problem;            // why it was not called: the lock's refusal or the module's fault
    // The controller the lock names (its own name when the VISA library resolved an alias);
    // empty when none was locked.
    std::string controller;
    // The lock's word on a last session that ended in configuration mode, empty when none.
    QString abandoned;
    // What the module's session read and what the controller holds after it (256 bytes each;
    // empty when it read nothing), and whether one of its writes failed.
    QByteArray imageRead;
    QByteArray imageHeld;
    bool writeFailed = false;
};

// What a caller may do at two points of a call.
struct CallSteps {
    // Once the controller's lock is held, with its word on an abandoned session (or empty).
    std::function<void(const std::string& abandoned)> locked;
    // Once the module is loaded, before its function runs: false leaves it uncalled.
    std::function<bool()> proceed;
};

class ModuleHost {
public:
    // The module by its path; an empty one is DefaultModulePath().
    explicit ModuleHost(std::string modulePath);

    // Locks the controller (a name that cannot be built is left to the module, which refuses
    // it with its own message), loads the module, calls ConfigureGpibVxi or ConfigureGpibIntf
    // and unloads it. The lock is marked as in configuration mode for the call, and cleared
    // unless the module says it could not leave it.
    ConfigureResult Configure(const ModuleCall& call, const CallSteps& steps = {}) const;

    ConfigureResult ConfigureInstrument(const std::string& resource) const {
        return Configure(InstrumentCall(resource));
    }
    ConfigureResult ConfigureInterface(std::uint32_t key) const {
        return Configure(InterfaceCall(key));
    }

    const std::string& modulePath() const { return modulePath_; }

private:
    ConfigureResult Call(const ModuleCall& call, const CallSteps& steps) const;

    std::string modulePath_;
};

} // namespace module_host
