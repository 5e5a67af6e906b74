// Boolean accessors: one table of flag bits, and the two fields that hold 2 for true and 3 for
// false.
#include "cfg_accessors.h"

#include <array>

namespace {

enum Flag : std::size_t {
    kFailedResetBit,
    kSysfailMonitor,
    kSlot0Device,
    kDcBeginNormalOp,
    kLocalCmdSetDisabled,
    kButtonSysreset,
    kSysresetLocalReset,
    kButtonLocalReset,
    kDmaTransfer,
    kSecondaryAddressing,
    kFlagCount
};

// Where each flag lives and whether "true" is the bit set or the bit clear.
struct FlagBit {
    std::uint8_t CfgRecord::*byte;
    std::uint8_t mask;
    bool trueWhenSet;
};

constexpr std::array<FlagBit, kFlagCount> kFlagBits = {{
    {&CfgRecord::ctlFlags, 0x01, true},    // FAILED device reset bit enabled
    {&CfgRecord::ctlFlags, 0x02, false},   // SYSFAIL monitoring (bit set: disabled)
    {&CfgRecord::ctlFlags, 0x04, true},    // Slot 0 device
    {&CfgRecord::ctlFlags, 0x08, true},    // begin normal operation in DC devices
    {&CfgRecord::ctlFlags, 0x10, true},    // local command set disabled
    {&CfgRecord::resetFlags, 0x01, false}, // push button asserts SYSRESET* (bit set: disabled)
    {&CfgRecord::resetFlags, 0x02, false}, // SYSRESET* asserts local reset (bit set: disabled)
    {&CfgRecord::resetFlags, 0x04, false}, // push button asserts local reset (bit set: disabled)
    {&CfgRecord::modeFlags, 0x20, false},  // DMA transfer (bit set: PIO)
    {&CfgRecord::modeFlags, 0x80, false},  // secondary addressing (bit set: multiple primary)
}};

int GetFlag(const CfgRecord* record, Flag flag) {
    const FlagBit& f = kFlagBits[flag];
    const bool set = (record->*f.byte & f.mask) != 0;
    return set == f.trueWhenSet ? 1 : 0;
}

int SetFlag(CfgRecord* record, Flag flag, bool on) {
    if (record == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    const FlagBit& f = kFlagBits[flag];
    if (on == f.trueWhenSet) {
        record->*f.byte = static_cast<std::uint8_t>(record->*f.byte | f.mask);
    } else {
        record->*f.byte = static_cast<std::uint8_t>(record->*f.byte & ~f.mask);
    }
    return CFG_OK;
}

// vxiDeviceClass and slaveAddrSpace: 2 is true, 3 is false, anything else reads as false.
constexpr std::uint8_t kClassTrue = 2;
constexpr std::uint8_t kClassFalse = 3;

int SetClass(CfgRecord* record, std::uint8_t CfgRecord::*field, int on) {
    if (record == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    record->*field = on != 0 ? kClassTrue : kClassFalse;
    return CFG_OK;
}

} // namespace

int CfgSetFailedResetBit(CfgRecord* r, int on) {
    return SetFlag(r, kFailedResetBit, on != 0);
}
int CfgGetFailedResetBit(const CfgRecord* r) {
    return GetFlag(r, kFailedResetBit);
}
int CfgSetSysfailMonitor(CfgRecord* r, int on) {
    return SetFlag(r, kSysfailMonitor, on != 0);
}
int CfgGetSysfailMonitor(const CfgRecord* r) {
    return GetFlag(r, kSysfailMonitor);
}
int CfgSetSlot0Device(CfgRecord* r, int on) {
    return SetFlag(r, kSlot0Device, on != 0);
}
int CfgGetSlot0Device(const CfgRecord* r) {
    return GetFlag(r, kSlot0Device);
}
int CfgSetDcBeginNormalOp(CfgRecord* r, int on) {
    return SetFlag(r, kDcBeginNormalOp, on != 0);
}
int CfgGetDcBeginNormalOp(const CfgRecord* r) {
    return GetFlag(r, kDcBeginNormalOp);
}
int CfgSetLocalCmdSetDisabled(CfgRecord* r, int on) {
    return SetFlag(r, kLocalCmdSetDisabled, on != 0);
}
int CfgGetLocalCmdSetDisabled(const CfgRecord* r) {
    return GetFlag(r, kLocalCmdSetDisabled);
}
int CfgSetButtonSysreset(CfgRecord* r, int on) {
    return SetFlag(r, kButtonSysreset, on != 0);
}
int CfgGetButtonSysreset(const CfgRecord* r) {
    return GetFlag(r, kButtonSysreset);
}
int CfgSetSysresetLocalReset(CfgRecord* r, int on) {
    return SetFlag(r, kSysresetLocalReset, on != 0);
}
int CfgGetSysresetLocalReset(const CfgRecord* r) {
    return GetFlag(r, kSysresetLocalReset);
}
int CfgSetButtonLocalReset(CfgRecord* r, int on) {
    return SetFlag(r, kButtonLocalReset, on != 0);
}
int CfgGetButtonLocalReset(const CfgRecord* r) {
    return GetFlag(r, kButtonLocalReset);
}
int CfgSetDmaTransfer(CfgRecord* r, int on) {
    return SetFlag(r, kDmaTransfer, on != 0);
}
int CfgGetDmaTransfer(const CfgRecord* r) {
    return GetFlag(r, kDmaTransfer);
}
int CfgGetSecondaryAddressing(const CfgRecord* r) {
    return GetFlag(r, kSecondaryAddressing);
}

int CfgSetSecondaryAddressing(CfgRecord* r, int on) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    const bool secondary = (on & 0xFF) != 0;
    // Leaving secondary addressing with nothing avoided: the default address 0 becomes an
    // address to avoid.
    if (!secondary && CfgGetSecondaryAddressing(r) != 0 && r->gpibAvoidMask == 0) {
        r->gpibAvoidMask = 1;
    }
    return SetFlag(r, kSecondaryAddressing, secondary);
}

int CfgSetMessageBased(CfgRecord* r, int on) {
    return SetClass(r, &CfgRecord::vxiDeviceClass, on);
}
int CfgGetMessageBased(const CfgRecord* r) {
    return r->vxiDeviceClass == kClassTrue ? 1 : 0;
}
int CfgSetSlaveA24(CfgRecord* r, int on) {
    return SetClass(r, &CfgRecord::slaveAddrSpace, on);
}
int CfgGetSlaveA24(const CfgRecord* r) {
    return r->slaveAddrSpace == kClassTrue ? 1 : 0;
}
