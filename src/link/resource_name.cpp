#include "link/resource_name.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kInterfaceTypeMask = 0xF;
constexpr std::uint32_t kTypePackedAddress = 6;
constexpr std::uint32_t kTypeResourceText = 7;

} // namespace

bool CfgBuildResourceName(std::uintptr_t resource, std::uint32_t interfaceType,
                          char (&buffer)[kCfgResourceNameSize]) {
    std::memset(buffer, 0, sizeof buffer);
    switch (interfaceType & kInterfaceTypeMask) {
    case kTypePackedAddress: {
        const int board = static_cast<int>((resource >> 8) & 0xFF);
        const int logicalAddress = static_cast<int>(resource & 0xFF);
        std::snprintf(buffer, sizeof buffer, "GPIB-VXI%d::%d::INSTR", board, logicalAddress);
        return true;
    }
    case kTypeResourceText: {
        // The host passes the name's address in the pointer-sized resource argument.
        const char* text =
            reinterpret_cast<const char*>(resource); // NOLINT(performance-no-int-to-ptr)
        if (text == nullptr) {
            return false;
        }
        // A longer name is refused, not shortened: a shortened name could address another
        // instrument.
        const std::size_t length = strnlen(text, sizeof buffer);
        if (length >= sizeof buffer) {
            return false;
        }
        std::memcpy(buffer, text, length);
        return true;
    }
    default:
        return false;
    }
}
