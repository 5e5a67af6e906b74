// Accessors of the plain, ranged, memory-layout and table fields.
#include "cfg_accessors.h"
#include "cfg_memory.h"

#include <limits>

namespace {

// A field with the inclusive range its setter admits.
template <typename T> struct FieldRule {
    // A pointer to member, so one setter template can serve many fields of the same type.
    T CfgRecord::*field;
    T lo;
    T hi;
};

// With the full range of T as limits, SetChecked cannot return CFG_E_RANGE for these fields.
template <typename T> constexpr FieldRule<T> AnyValue(T CfgRecord::*field) {
    return {field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

constexpr auto kLogicalAddr = AnyValue(&CfgRecord::logicalAddr);
constexpr auto kServantArea = AnyValue(&CfgRecord::servantArea);
constexpr auto kDcStartLa = AnyValue(&CfgRecord::dcStartLa);
constexpr auto kRmTimeout = AnyValue(&CfgRecord::rmTimeout);
constexpr auto kGpibAvoidMask = AnyValue(&CfgRecord::gpibAvoidMask);
// Both limits are allowed values: 0x10 and 0x50 are stored, 0x0F and 0x51 are refused.
constexpr FieldRule<std::uint16_t> kMaxProcesses{&CfgRecord::maxProcesses, 0x10, 0x50};
constexpr FieldRule<std::uint16_t> kMaxExchanges{&CfgRecord::maxExchanges, 0x10, 0x50};
constexpr FieldRule<std::uint16_t> kMaxMsgBuffers{&CfgRecord::maxMsgBuffers, 0x100, 0x400};
constexpr FieldRule<std::uint32_t> kA24Base{&CfgRecord::a24Base, 0x200000, 0xDFFFFF};
constexpr FieldRule<std::uint32_t> kA32Base{&CfgRecord::a32Base, 0x20000000, 0xDFFFFFFF};

constexpr std::uint16_t kProtocolInterrupter = 0x1000;
constexpr std::uint16_t kProtocolFastHandshake = 0x0800;
// These three counts must equal the array lengths in CfgRecord, because they are the only bounds
// on the positions callers pass.
constexpr int kUserCiVarCount = 32;
constexpr int kResidentCiCount = 12;
constexpr int kIntHandlerCount = 7;

// The record is written only after both checks, so a refused value leaves the old one in place. T
// is deduced from rule and value alike, so the two must have exactly the same type.
template <typename T> int SetChecked(CfgRecord* record, const FieldRule<T>& rule, T value) {
    if (record == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    if (value < rule.lo || value > rule.hi) {
        return CFG_E_RANGE;
    }
    record->*rule.field = value;
    return CFG_OK;
}

// Out may be wider than the field, as for the 16-bit rmTimeout read into 32 bits. On a null record
// *out is left untouched.
template <typename T, typename Out>
int GetValue(const CfgRecord* record, T CfgRecord::*field, Out* out) {
    if (record == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    *out = record->*field;
    return CFG_OK;
}

bool Outside(int position, int count) {
    return position < 0 || position >= count;
}

// Sums of addresses are formed in 64 bits so that a damaged stored value cannot wrap round
// and pass a check it fails.
std::uint64_t Wide(std::uint32_t v) {
    return v;
}

} // namespace

int CfgSetLogicalAddr(CfgRecord* r, std::uint8_t v) {
    return SetChecked(r, kLogicalAddr, v);
}
int CfgGetLogicalAddr(const CfgRecord* r, std::uint8_t* v) {
    return GetValue(r, kLogicalAddr.field, v);
}
int CfgSetServantArea(CfgRecord* r, std::uint8_t v) {
    return SetChecked(r, kServantArea, v);
}
int CfgGetServantArea(const CfgRecord* r, std::uint8_t* v) {
    return GetValue(r, kServantArea.field, v);
}
int CfgSetDcStartLa(CfgRecord* r, std::uint8_t v) {
    return SetChecked(r, kDcStartLa, v);
}
int CfgGetDcStartLa(const CfgRecord* r, std::uint8_t* v) {
    return GetValue(r, kDcStartLa.field, v);
}
int CfgSetRmTimeout(CfgRecord* r, std::uint16_t v) {
    return SetChecked(r, kRmTimeout, v);
}
int CfgGetRmTimeout(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, kRmTimeout.field, v);
}
int CfgSetGpibAvoidMask(CfgRecord* r, std::uint32_t v) {
    return SetChecked(r, kGpibAvoidMask, v);
}
int CfgGetGpibAvoidMask(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, kGpibAvoidMask.field, v);
}
int CfgSetMaxProcesses(CfgRecord* r, std::uint16_t v) {
    return SetChecked(r, kMaxProcesses, v);
}
int CfgGetMaxProcesses(const CfgRecord* r, std::uint16_t* v) {
    return GetValue(r, kMaxProcesses.field, v);
}
int CfgSetMaxExchanges(CfgRecord* r, std::uint16_t v) {
    return SetChecked(r, kMaxExchanges, v);
}
int CfgGetMaxExchanges(const CfgRecord* r, std::uint16_t* v) {
    return GetValue(r, kMaxExchanges.field, v);
}
int CfgSetMaxMsgBuffers(CfgRecord* r, std::uint16_t v) {
    return SetChecked(r, kMaxMsgBuffers, v);
}
int CfgGetMaxMsgBuffers(const CfgRecord* r, std::uint16_t* v) {
    return GetValue(r, kMaxMsgBuffers.field, v);
}
int CfgSetA24Base(CfgRecord* r, std::uint32_t v) {
    return SetChecked(r, kA24Base, v);
}
int CfgGetA24Base(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, kA24Base.field, v);
}
int CfgSetA32Base(CfgRecord* r, std::uint32_t v) {
    return SetChecked(r, kA32Base, v);
}
int CfgGetA32Base(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, kA32Base.field, v);
}

// Region 1 and the CI global block limit each other through the stored values, so the order of
// calls matters: to grow region 1 into the gap, raise the CI global base first.
int CfgSetRegion1Size(CfgRecord* r, std::uint32_t size) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // With memory-size code 0 the top is 0x80000, which leaves sizes from 0x60000 to 0x70000.
    if (size < kCfgRegion1Min || size > cfgMemTop - kCfgRegion1Gap) {
        return CFG_E_RANGE;
    }
    // The gap may be exactly 64 KiB: with the base at 0x78000 a size of 0x68000 passes and 0x69000
    // overlaps.
    if (Wide(r->ciGlobalBase) < Wide(size) + kCfgRegion1Gap) {
        return CFG_E_OVERLAP;
    }
    // Tested last, so a size that is both unaligned and overlapping is reported as CFG_E_OVERLAP.
    if (size % kCfgBlockSize != 0) {
        return CFG_E_BOUNDARY;
    }
    r->region1Size = size;
    return CFG_OK;
}
int CfgGetRegion1Size(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, &CfgRecord::region1Size, v);
}

// The counterpart of CfgSetRegion1Size: to move the base down into the gap, shrink region 1 first.
int CfgSetCiGlobalBase(CfgRecord* r, std::uint32_t base) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // The memory top itself is allowed; it is the base that CfgSetCiBlockCount stores for a count
    // of zero.
    if (base > cfgMemTop) {
        return CFG_E_BOUNDARY;
    }
    if (Wide(base) < Wide(r->region1Size) + kCfgRegion1Gap) {
        return CFG_E_OVERLAP;
    }
    if (base % kCfgBlockSize != 0) {
        return CFG_E_BOUNDARY;
    }
    r->ciGlobalBase = base;
    return CFG_OK;
}
int CfgGetCiGlobalBase(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, &CfgRecord::ciGlobalBase, v);
}

// Keeps dciInactive in step with the count: 1 when no blocks remain, else 0. The count is fitted
// to the stored base, so set the base first. Too large a count is cut down and still returns
// CFG_OK, so read it back to learn what was stored.
int CfgSetCiBlockCount(CfgRecord* r, std::uint16_t count) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // Giving up the blocks also moves the base to the memory top, which frees the space below it
    // for region 1.
    if (count == 0) {
        r->ciBlockCount = 0;
        r->dciInactive = 1;
        r->ciGlobalBase = cfgMemTop;
        return CFG_OK;
    }
    // With a top of 0x80000 and a base of 0x7C000, ten blocks would end at 0x86000; the room of
    // 0x4000 holds four, so 4 is stored.
    if (Wide(count) * kCfgBlockSize + r->ciGlobalBase > cfgMemTop) {
        // The largest count that still fits below the memory top; none when the base is at or
        // above it.
        const std::uint32_t room = r->ciGlobalBase < cfgMemTop ? cfgMemTop - r->ciGlobalBase : 0;
        r->ciBlockCount = static_cast<std::uint16_t>(room / kCfgBlockSize);
        // A base at or above the top leaves no room, so the count becomes 0 and the block
        // inactive, but here the base stays where it is.
        r->dciInactive = r->ciBlockCount == 0 ? 1 : 0;
        return CFG_OK;
    }
    r->ciBlockCount = count;
    r->dciInactive = 0;
    return CFG_OK;
}
int CfgGetCiBlockCount(const CfgRecord* r, std::uint16_t* v) {
    return GetValue(r, &CfgRecord::ciBlockCount, v);
}
// Returns the stored byte itself and has no status for a null record, so r must point to a record.
int CfgGetDciInactive(const CfgRecord* r) {
    return r->dciInactive;
}

int CfgSetProbeParserAddr(CfgRecord* r, std::uint32_t address) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // Under another signature the address is ignored and the field cleared, yet the call succeeds;
    // CFG_OK therefore does not prove that address was stored.
    if (r->cfgSignature != kCfgSignatureProbe) {
        r->probeParserAddr = 0;
        return CFG_OK;
    }
    // Only even addresses are stored; 0 passes and clears the field.
    if ((address & 1U) != 0) {
        return CFG_E_INVALID;
    }
    r->probeParserAddr = address;
    return CFG_OK;
}
int CfgGetProbeParserAddr(const CfgRecord* r, std::uint32_t* v) {
    return GetValue(r, &CfgRecord::probeParserAddr, v);
}

int CfgSetProtocolReg(CfgRecord* r, std::uint16_t value) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // The lock is judged by the stored register, not by the new value: writing needs bit 0x1000
    // clear and bit 0x0800 set. From 0x0800 a write of 0x1800 succeeds, and the next call is then
    // refused.
    if ((r->protocolReg & kProtocolInterrupter) != 0 ||
        (r->protocolReg & kProtocolFastHandshake) == 0) {
        return CFG_E_PROTOCOL_LOCKED;
    }
    r->protocolReg = value;
    return CFG_OK;
}
int CfgGetProtocolReg(const CfgRecord* r, std::uint16_t* v) {
    return GetValue(r, &CfgRecord::protocolReg, v);
}

int CfgSetUserCiVarAddr(CfgRecord* r, int position, std::uint32_t value) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // Positions run from 0 to 31; the value itself is not restricted.
    if (Outside(position, kUserCiVarCount)) {
        return CFG_E_RANGE;
    }
    r->userCiVarAddr[position] = value;
    return CFG_OK;
}
int CfgGetUserCiVarAddr(const CfgRecord* r, int position, std::uint32_t* value) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    if (Outside(position, kUserCiVarCount)) {
        return CFG_E_RANGE;
    }
    *value = r->userCiVarAddr[position];
    return CFG_OK;
}

// Keeps a base and its debug bit together: bit n of residentCiDebugMask belongs to
// residentCiBase[n], so position 3 uses mask 0x8. The bits of the other positions are kept.
int CfgSetResidentCi(CfgRecord* r, int position, std::uint32_t base, int debug) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    if (Outside(position, kResidentCiCount)) {
        return CFG_E_RANGE;
    }
    const std::uint32_t bit = std::uint32_t{1} << position;
    // A zero base empties the entry, so debug is ignored and the bit is cleared with it.
    if (base == 0) {
        r->residentCiBase[position] = 0;
        r->residentCiDebugMask &= ~bit;
        return CFG_OK;
    }
    // Here -1 means that no debug choice was made. It is tested before the first write, so the
    // entry stays unchanged.
    if (debug == -1) {
        return CFG_E_UNSPECIFIED;
    }
    r->residentCiBase[position] = base;
    if (debug != 0) {
        r->residentCiDebugMask |= bit;
    } else {
        r->residentCiDebugMask &= ~bit;
    }
    return CFG_OK;
}
int CfgGetResidentCiBase(const CfgRecord* r, int position, std::uint32_t* base) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    if (Outside(position, kResidentCiCount)) {
        return CFG_E_RANGE;
    }
    *base = r->residentCiBase[position];
    return CFG_OK;
}
// The return value is the bit itself, so a position out of range reads as 0 and not as an error. r
// must not be null.
int CfgGetResidentCiDebug(const CfgRecord* r, int position) {
    if (Outside(position, kResidentCiCount)) {
        return 0;
    }
    return static_cast<int>((r->residentCiDebugMask >> position) & 1U);
}

int CfgSetIntHandlerLa(CfgRecord* r, int index, std::uint8_t address) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    // Valid indexes are 0 to 6, and a refused index changes nothing.
    if (Outside(index, kIntHandlerCount)) {
        return CFG_E_RANGE;
    }
    r->intHandlerLa[index] = address;
    return CFG_OK;
}
int CfgGetIntHandlerLa(const CfgRecord* r, int index, std::uint8_t* address) {
    if (r == nullptr) {
        return CFG_E_NULL_RECORD;
    }
    if (Outside(index, kIntHandlerCount)) {
        return CFG_E_RANGE;
    }
    *address = r->intHandlerLa[index];
    return CFG_OK;
}
