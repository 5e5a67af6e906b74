// The controller's memory size, fixed when the library is built.
#pragma once

#include <cstdint>

// Memory-size code 0 to 3 (TESSEL_MEM_SIZE_CODE at build time).
extern const int cfgMemSizeCode;
// Top of the memory the record describes: 1 << (cfgMemSizeCode + 19).
extern const std::uint32_t cfgMemTop;

constexpr std::uint32_t CfgMemTopFor(int memSizeCode) {
    return std::uint32_t{1} << (memSizeCode + 19);
}

// Memory blocks are 4 KiB; pSOS region 1 keeps 64 KiB clear below the CI global block.
inline constexpr std::uint32_t kCfgBlockSize = 0x1000;
inline constexpr std::uint32_t kCfgRegion1Gap = 0x10000;
inline constexpr std::uint32_t kCfgRegion1Min = 0x60000;
