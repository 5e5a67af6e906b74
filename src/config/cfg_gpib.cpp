// GPIB addressing accessors: primary address and address assignment mode.
#include "cfg_accessors.h"

namespace {

constexpr std::uint8_t kMaxPrimaryAddr = 30;
constexpr std::uint8_t kMaxAssignAddr = 31;
// Shares the value 0xFF with kGpibAssignDefault, so it can never be stored as an explicit address.
constexpr std::uint8_t kNoAddress = 0xFF;

// address must be below 32, since a wider shift of the 32-bit mask is undefined. With a mask of
// 0x12, addresses 1 and 4 are avoided.
bool Avoided(const CfgRecord* record, unsigned address) {
    return ((record->gpibAvoidMask >> address) & 1U) != 0;
}

} // namespace

int CfgSetGpibPrimaryAddr(CfgRecord* r, std::uint8_t address) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // The mode is tested before the range, so address 40 under multiple primary addressing gives
    // CFG_E_MODE, not CFG_E_RANGE.
    if (CfgGetSecondaryAddressing(r) == 0) {
        return CFG_E_MODE;
    }
    if (address > kMaxPrimaryAddr) {
        return CFG_E_RANGE;
    }
    r->gpibPrimaryAddr = address;
    return CFG_OK;
}

int CfgGetGpibPrimaryAddr(const CfgRecord* r, std::uint8_t* address) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    *address = r->gpibPrimaryAddr;
    return CFG_OK;
}

// The result is 1, 0 or a negative status, so a plain test against 0 also counts a null record as
// avoided.
int CfgDefaultAddrAvoided(const CfgRecord* r) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // The default address is 0 under secondary addressing and 1 under multiple primary.
    const unsigned defaultAddr = CfgGetSecondaryAddressing(r) != 0 ? 0 : 1;
    return Avoided(r, defaultAddr) ? 1 : 0;
}

int CfgSetGpibAddrAssign(CfgRecord* r, int mode, std::uint8_t address) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    switch (mode) {
    case CFG_GPIB_ADDR_DEFAULT:
        // Depends on the addressing mode and avoid mask stored now, so set those two before
        // choosing the default.
        if (CfgDefaultAddrAvoided(r) != 0) {
            return CFG_E_AVOIDED;
        }
        r->gpibAddrAssign = kGpibAssignDefault;
        return CFG_OK;
    case CFG_GPIB_ADDR_SET:
        // Without this test first, 0xFF would fall to the range check and be reported as
        // CFG_E_RANGE.
        if (address == kNoAddress) {
            return CFG_E_UNSPECIFIED;
        }
        if (address > kMaxAssignAddr) {
            return CFG_E_RANGE;
        }
        if (Avoided(r, address)) {
            return CFG_E_AVOIDED;
        }
        r->gpibAddrAssign = address;
        return CFG_OK;
    // Neither address nor the avoid mask is looked at here.
    case CFG_GPIB_ADDR_NONE:
        r->gpibAddrAssign = kGpibAssignNone;
        return CFG_OK;
    default:
        return CFG_E_INVALID;
    }
}

int CfgGetGpibAddrMode(const CfgRecord* r, std::uint32_t* mode) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    switch (r->gpibAddrAssign) {
    case kGpibAssignDefault:
        *mode = CFG_GPIB_ADDR_DEFAULT;
        break;
    case kGpibAssignNone:
        *mode = CFG_GPIB_ADDR_NONE;
        break;
    // Whatever is not one of the two markers counts as an explicit address, even a decoded value
    // above 31.
    default:
        *mode = CFG_GPIB_ADDR_SET;
        break;
    }
    return CFG_OK;
}

int CfgGetGpibAddrAssign(const CfgRecord* r, std::uint8_t* assign) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    *assign = r->gpibAddrAssign;
    return CFG_OK;
}
