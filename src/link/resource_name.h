// The VISA resource name of the controller that the host asks to configure.
#pragma once

#include <cstddef>
#include <cstdint>

// The interface types the host passes: a packed board and logical address, or a name.
inline constexpr std::uint32_t kCfgTypePackedAddress = 6;
inline constexpr std::uint32_t kCfgTypeResourceName = 7;

// Holds a name of at most 254 characters and its terminator.
inline constexpr std::size_t kCfgResourceNameSize = 255;

// Interface type 6: resource packs the board (bits 8 to 15) and the logical address (bits 0
// to 7) into "GPIB-VXI%d::%d::INSTR". Type 7: resource points to a NUL-terminated name,
// copied unchanged. Only the low 4 bits of interfaceType count. Returns false, with buffer
// cleared, for any other type, a null name or a name longer than 254 characters.
bool CfgBuildResourceName(std::uintptr_t resource, std::uint32_t interfaceType,
                          char (&buffer)[kCfgResourceNameSize]);
