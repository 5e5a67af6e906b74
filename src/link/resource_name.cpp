/*
 * Turns the host's resource argument into a name in the caller's buffer, either formatted from
 * packed numbers or copied from a string; a refusal reports its cause and returns false.
 */
#include "link/resource_name.h"

#include "link/link_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kInterfaceTypeMask = 0xF;

} // namespace

bool CfgBuildResourceName(std::uintptr_t resource, std::uint32_t interfaceType,
                          char (&buffer)[kCfgResourceNameSize]) {
    // Clearing first leaves an empty string after a refusal and supplies the terminator for the
    // copy below, which brings none.
    std::memset(buffer, 0, sizeof buffer);
    switch (interfaceType & kInterfaceTypeMask) {
    case kCfgTypePackedAddress: {
        // 0x0105 gives board 1 and logical address 5, so "GPIB-VXI1::5::INSTR"; bits above 15 are
        // ignored.
        const int board = static_cast<int>((resource >> 8) & 0xFF);
        const int logicalAddress = static_cast<int>(resource & 0xFF);
        std::snprintf(buffer, sizeof buffer, "GPIB-VXI%d::%d::INSTR", board, logicalAddress);
        return true;
    }
    case kCfgTypeResourceName: {
        // The host passes the name's address in the pointer-sized resource argument.
        const char* text =
            reinterpret_cast<const char*>(resource); // NOLINT(performance-no-int-to-ptr)
        if (text == nullptr) {
            CfgReportCause("the host passed no resource name (a null pointer)");
            return false;
        }
        // A longer name is refused, not shortened: a shortened name could address another
        // instrument.
        const std::size_t length = strnlen(text, sizeof buffer);
        // strnlen looks at no more than 255 bytes, so 255 means no terminator was found there; 254
        // still leaves one zero byte.
        if (length >= sizeof buffer) {
            CfgReportCause("the resource name is longer than " + std::to_string(sizeof buffer - 1) +
                           " characters");
            return false;
        }
        std::memcpy(buffer, text, length);
        return true;
    }
    default:
        // Reports the masked type: 0x18 appears as 8.
        CfgReportCause(CfgFormat("interface type %u is neither 6 (a GPIB-VXI address) nor 7 (a "
                                 "resource name)",
                                 static_cast<unsigned>(interfaceType & kInterfaceTypeMask)));
        return false;
    }
}
