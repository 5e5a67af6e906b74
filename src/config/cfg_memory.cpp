/*
 * Fixes the memory-size code and the memory top derived from it as constants of the build.
 */
#include "cfg_memory.h"

#ifndef TESSEL_MEM_SIZE_CODE
#error "TESSEL_MEM_SIZE_CODE must be defined by the build"
#endif
static_assert(TESSEL_MEM_SIZE_CODE >= 0 && TESSEL_MEM_SIZE_CODE <= 3, "memory-size code is 0 to 3");

const int cfgMemSizeCode = TESSEL_MEM_SIZE_CODE;
const std::uint32_t cfgMemTop = CfgMemTopFor(TESSEL_MEM_SIZE_CODE);
