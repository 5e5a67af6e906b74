// One configuration session for one GPIB-VXI controller, from reading its configuration to
// releasing it after the General sheet has closed.
#pragma once

#include <cstdint>

// The message of every failure that ends a session.
inline constexpr const char* kCfgCouldNotConfigure =
    "Quillon could not configure this GPIB-VXI instrument.";

// Shown after the close step could not send "6" or STX.
inline constexpr const char* kCfgStillInConfigurationMode =
    "Quillon could not take this GPIB-VXI instrument out of configuration mode; it may still be "
    "in configuration mode.\n\nSwitch the instrument off and on again, or configure it with "
    "Quillon once more and close the configuration.";

// 0 after the General sheet has been shown and closed; -1 after a failure, which the user has
// been told of. A call while a session runs is refused and touches nothing of it.
std::int32_t CfgRunConfigurationSession(std::uintptr_t resource, std::uint32_t interfaceType);
