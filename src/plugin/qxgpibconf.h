// The module's exported functions, as the host looks them up by name.
#pragma once

#include <cstdint>

// On Windows the module-definition file qxgpibconf.def exports them by their undecorated names;
// __declspec(dllexport) would add the decorated ones of 32-bit __stdcall.
#if defined(_WIN32)
#define QXGPIBCONF_API
#define QXGPIBCONF_CALL __stdcall
#else
#define QXGPIBCONF_API __attribute__((visibility("default")))
#define QXGPIBCONF_CALL
#endif

extern "C" {

// Configures one GPIB-VXI controller. interfaceType 6: resource packs board (bits 8 to 15)
// and logical address (bits 0 to 7); 7: resource points to a VISA resource name. 0 when the
// General sheet has been shown and closed, -1 after a failure shown to the user.
QXGPIBCONF_API std::int32_t QXGPIBCONF_CALL ConfigureGpibVxi(std::uintptr_t resource,
                                                             std::uint32_t interfaceType,
                                                             std::uint32_t ignored);
// Hands the GPIB interface with this key to the GPIB driver's configuration; its result, or
// -1 after a failure shown to the user.
QXGPIBCONF_API std::int32_t QXGPIBCONF_CALL ConfigureGpibIntf(std::uint32_t interfaceKey,
                                                              std::uint32_t ignored1,
                                                              std::uint32_t ignored2);
QXGPIBCONF_API std::int32_t QXGPIBCONF_CALL Initialize();
QXGPIBCONF_API std::int32_t QXGPIBCONF_CALL SetLanguage(std::uint32_t ignored);
}

// After ConfigureGpibVxi, on the QApplication the call used when the host made it: a bool
// property by this name, false when the close step could not send "6" or STX, so that the
// controller may still be in configuration mode (the user has been told), true otherwise. The
// result of the call stays 0 or -1.
inline constexpr const char* kQxgpibconfConfigModeLeftProperty = "qxgpibconfConfigModeLeft";
// Set with it, when the configuration was read: the 256-byte image the session read
// (QByteArray), the image the controller holds after its writes (the same when nothing was
// written), and whether a write failed (bool; the controller may then hold either). Unset while
// a session runs and after a session that read nothing.
inline constexpr const char* kQxgpibconfImageReadProperty = "qxgpibconfImageRead";
inline constexpr const char* kQxgpibconfImageHeldProperty = "qxgpibconfImageHeld";
inline constexpr const char* kQxgpibconfWriteFailedProperty = "qxgpibconfWriteFailed";

typedef std::int32_t(QXGPIBCONF_CALL* ConfigureGpibVxiFn)(std::uintptr_t, std::uint32_t,
                                                          std::uint32_t);
typedef std::int32_t(QXGPIBCONF_CALL* ConfigureGpibIntfFn)(std::uint32_t, std::uint32_t,
                                                           std::uint32_t);
typedef std::int32_t(QXGPIBCONF_CALL* InitializeFn)();
typedef std::int32_t(QXGPIBCONF_CALL* SetLanguageFn)(std::uint32_t);
